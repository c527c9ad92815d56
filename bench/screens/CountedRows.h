#pragma once

#include <QString>

namespace counted {

// One counted child, run under callgrind by runSeries: "bare" (the bare
// window: start-up, then the idle screen's frames), "screens" (the screens
// without the controller: start-up, then the result screen changes) or
// "controller" (the real controller on the broker at port: every row).
int runChild(const QString &mode, quint16 port);

// The counted rows: runs times each child under callgrind, then the table,
// each row's spread over the runs, the budgets and the board estimate.
int runSeries(int runs);

} // namespace counted
