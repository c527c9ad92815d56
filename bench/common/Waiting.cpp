/*
 * Helpers that wait by turning the Qt event loop, print flushed lines and share one random
 * generator.
 */
#include "Waiting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace bench {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The 1 ms sleep keeps the loop from holding a core while nothing is pending.
        QThread::msleep(1);
    }
    return true;
}

void pause(int ms)
{
    waitUntil([] { return false; }, ms);
}

void print(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QRandomGenerator &rng()
{
    // Built on the first call; every later call shares its state.
    static QRandomGenerator generator(quint32(QDateTime::currentMSecsSinceEpoch()));
    return generator;
}

} // namespace bench
