#pragma once

#include <QString>

// The storage soak: the program's file writes on a slow card (every sync
// 200 ms), a full one and a read-only one. A child of this program drives the
// controller's own writes; the parent judges them.
namespace storage_soak {
int child(const QString &kind, const QString &dir);
int run(int delayMs);
} // namespace storage_soak
