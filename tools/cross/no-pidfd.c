/* Preloaded into the test programs that run under qemu-user (7.2): the emulator
 * passes Qt's probe for pidfd support (waitid with P_PIDFD) to the kernel, which
 * has it, but does not fill in the pidfd of clone(CLONE_PIDFD), so QProcess
 * waits on a wrong descriptor and later kills "its child" as pid -1. Refusing
 * the probe makes Qt start children the classic way. Test harness only: the
 * loader's preload file of the build root names it while the tests run, so it
 * stays out of the programs' environment and out of their children's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>

#define P_PIDFD_IDTYPE 3

long syscall(long number, ...)
{
    va_list ap;
    long a[6];
    va_start(ap, number);
    for (int i = 0; i < 6; ++i)
        a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_waitid && a[0] == P_PIDFD_IDTYPE) {
        errno = EINVAL;
        return -1;
    }
    static long (*next)(long, ...);
    if (!next)
        next = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
    return next(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
