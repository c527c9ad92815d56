#include "StorageShim.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> s_mainSyncs {0};
std::atomic<int> s_allSyncs {0};
std::atomic<long long> s_worstMainUs {0};

int delayMs()
{
    static const int delay = [] {
        const char *text = std::getenv("TALLYPORT_SYNC_DELAY_MS");
        return text ? std::atoi(text) : 0;
    }();
    return delay;
}

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

template<typename Sync> int timed(Sync real, int fd)
{
    const auto start = std::chrono::steady_clock::now();
    if (delayMs() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs()));
    const int result = real(fd);
    ++s_allSyncs;
    if (onMainThread()) {
        ++s_mainSyncs;
        const long long us
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                  .count();
        long long worst = s_worstMainUs.load();
        while (us > worst && !s_worstMainUs.compare_exchange_weak(worst, us)) { }
    }
    return result;
}

using SyncFunction = int (*)(int);

SyncFunction next(const char *name)
{
    return reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const SyncFunction real = next("fsync");
    return timed(real, fd);
}

int fdatasync(int fd)
{
    static const SyncFunction real = next("fdatasync");
    return timed(real, fd);
}

int tallyport_shim_main_syncs()
{
    return s_mainSyncs.load();
}

long long tallyport_shim_worst_main_sync_us()
{
    return s_worstMainUs.load();
}

int tallyport_shim_all_syncs()
{
    return s_allSyncs.load();
}

void tallyport_shim_reset()
{
    s_mainSyncs = 0;
    s_allSyncs = 0;
    s_worstMainUs = 0;
}
}
