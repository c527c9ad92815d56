/*
 * Sets handlers for SIGTERM, SIGINT and SIGHUP that only write the signal number, as one byte,
 * into a process-wide pipe. A QSocketNotifier on the read end wakes the event loop, and onReadable
 * turns each byte into received() with the signal's name.
 */
#include "StopSignals.h"

#include <QDebug>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Shared by every instance: the first constructor creates the pipe, and later ones reuse it.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
constexpr int c_signals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onSignal(int signo)
{
    if (g_received) {
        // The stop itself hangs, or someone insists: go now, by the signal.
        ::signal(signo, SIG_DFL);
        ::raise(signo);
        return;
    }
    g_received = 1;
    // write() may change errno, so it is restored for the code the signal interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    // The write end is nonblocking, so a full pipe drops the byte instead of stalling the handler.
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

QString signalName(int signo)
{
    switch (signo) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signo);
    }
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    // O_NONBLOCK keeps both the handler and the read loop from blocking, and O_CLOEXEC keeps the
    // pipe out of started programs. If pipe2 fails, no handler is installed and the signals keep
    // their default action.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCritical().noquote().nospace() << "[StopSignals] ERROR: Cannot make the signal pipe : "
                                        << QString::fromLocal8Bit(std::strerror(errno))
                                        << "; a stop signal ends the process without saving";
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::onReadable);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signo : c_signals)
        ::sigaction(signo, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Once this object is gone, a signal takes its default action rather than writing to a pipe
    // nobody reads.
    for (int signo : c_signals)
        ::signal(signo, SIG_DFL);
}

void StopSignals::onReadable()
{
    unsigned char byte = 0;
    // Reads until the nonblocking pipe is empty, so several bytes queued before one wakeup each
    // produce their own signal.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit received(signalName(byte));
}
