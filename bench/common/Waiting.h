#pragma once

#include <QRandomGenerator>
#include <QString>

#include <functional>

namespace bench {

// Turns the event loop until done() holds; false when timeoutMs passed first.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);

// Turns the event loop for ms, so the process under test keeps being served.
void pause(int ms);

// One line on the standard output, flushed: a parent reading it line by line
// sees it at once.
void print(const QString &line);

// Seeded from the clock: each run meets other moments and other payloads.
QRandomGenerator &rng();

} // namespace bench
