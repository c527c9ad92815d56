#include "SamplePayloads.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace bench {

QByteArray validatorOnline()
{
    return R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true,
              "hasObu": true}, "device": {"rfid": {"state": 2}, "barcode": {"enabled": true}}})";
}

QByteArray validationResult(bool barcode, bool valid, const QString &product, int serial)
{
    // type is 0 for a barcode and 2 for a card; the matching "barcode" or "card" object is added
    // below.
    QJsonObject transaction {{QStringLiteral("result"), valid},
                             {QStringLiteral("type"), barcode ? 0 : 2},
                             {QStringLiteral("fareProductName"), product}};
    // serial shifts one figure, e.g. serial 3 gives 93 transfer minutes, or a balance going from
    // 1003 to 880.
    if (barcode)
        transaction.insert(QStringLiteral("barcode"),
                           QJsonObject {{QStringLiteral("transferRemainingMin"), 90 + serial}});
    else
        transaction.insert(QStringLiteral("card"),
                           QJsonObject {{QStringLiteral("balanceBefore"), 1000 + serial},
                                        {QStringLiteral("balanceAfter"), 880}});
    if (!valid)
        transaction.insert(QStringLiteral("denyReason"), QJsonObject {{QStringLiteral("id"), 208}});
    // toJson() writes indented JSON by default.
    return QJsonDocument(QJsonObject {{QStringLiteral("transaction"), transaction}}).toJson();
}

} // namespace bench
