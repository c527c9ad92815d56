#pragma once

#include <QByteArray>
#include <QString>

namespace bench {

// What the validator service publishes on "vorn/blm/status" when it can serve
// passengers: the controller leaves its start screens for "ScanScreens".
QByteArray validatorOnline();

// A validation result as published on "vorn/blm/rfid/scanned" or
// "vorn/blm/barcode/scanned". serial varies the figures a screen shows (the
// card's balance, the transfer minutes); a refused one carries deny reason 208.
QByteArray validationResult(bool barcode, bool valid, const QString &product, int serial);

} // namespace bench
