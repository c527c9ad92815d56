#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What a maintenance barcode asks for, read without touching anything: the
// settings to apply, and what it carries that cannot be applied, each with
// its reason. The controller applies the result; this decides it.
struct MaintenanceBarcode
{
    // The Ethernet settings as the network service takes them: "auto"
    // carries no addresses.
    struct Ethernet
    {
        QString method;
        QString address;
        QString netmask;
        QString gateway;
        QString dns0;
        QString dns1;
    };

    // interface is the network service's active Ethernet interface; only
    // "eth0" takes the barcode's settings.
    static MaintenanceBarcode read(const QJsonObject &data, const QString &interface);

    std::optional<QUrl> obcUrl;
    std::optional<Ethernet> ethernet;
    // Lines for the technician's popup, in the barcode's order.
    QStringList applied;
    QStringList refused;
    // Why something was refused, for the log (without the class prefix).
    QStringList warnings;
};
