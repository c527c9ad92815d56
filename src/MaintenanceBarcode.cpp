#include "MaintenanceBarcode.h"

#include "Common/Logger.h"
#include "Model/IPv4.h"

#include <QVariantMap>

MaintenanceBarcode MaintenanceBarcode::read(const QJsonObject &data, const QString &interface)
{
    MaintenanceBarcode result;

    if (data.contains(QStringLiteral("validator"))) {
        const QString text
            = data.value(QStringLiteral("validator")).toObject().value(QStringLiteral("obc")).toString();
        const QUrl url(text, QUrl::TolerantMode);
        // The tolerant parse takes "hello" or "http://" too, with no host: the
        // validator would be sent an empty OBC host while the technician
        // hears the valid sound.
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
            // The list is shown in a popup on the display, where anyone standing by can
            // read it: the password stays off it.
            result.applied << QStringLiteral("OBC : %1").arg(url.toString(QUrl::RemovePassword));
            result.obcUrl = url;
        } else {
            result.warnings << QStringLiteral("WARN: OBC URL is not valid : ")
                    + manager::Logger::payload(text);
            result.refused << QStringLiteral("OBC : not a valid URL");
        }
    }

    const QJsonObject network = data.value(QStringLiteral("network")).toObject();
    if (!network.contains(QStringLiteral("eth0")))
        return result;
    const QJsonObject eth0 = network.value(QStringLiteral("eth0")).toObject();
    const auto text = [&eth0](const char *key) {
        return eth0.value(QLatin1String(key)).toString();
    };
    const Ethernet read {text("method"),  text("address"), text("netmask"),
                         text("gateway"), text("dns0"),    text("dns1")};

    const IPv4::Problem problem = IPv4::check(read.method,
                                              {{QStringLiteral("address"), read.address},
                                               {QStringLiteral("netmask"), read.netmask},
                                               {QStringLiteral("gateway"), read.gateway},
                                               {QStringLiteral("dns0"), read.dns0},
                                               {QStringLiteral("dns1"), read.dns1}});
    if (problem != IPv4::NoProblem) {
        result.warnings << QStringLiteral("WARN: Ethernet configuration refused : ")
                + IPv4::problemText(problem);
        result.refused << QStringLiteral("Ethernet : %1").arg(IPv4::problemText(problem));
        return result;
    }
    if (interface != QLatin1String("eth0")) {
        result.warnings << QStringLiteral("WARN: Active ethernet interface is not 'eth0' : ") + interface;
        result.refused << QStringLiteral("Ethernet : the active interface is not 'eth0' (%1)").arg(interface);
        return result;
    }
    // The popup shows what the barcode said; any method but "manual" is applied as "auto".
    result.applied << QStringLiteral("Method : %1").arg(read.method)
                   << QStringLiteral("Address : %1").arg(read.address)
                   << QStringLiteral("Netmask : %1").arg(read.netmask)
                   << QStringLiteral("Gateway : %1").arg(read.gateway)
                   << QStringLiteral("DNS #0 : %1").arg(read.dns0)
                   << QStringLiteral("DNS #1 : %1").arg(read.dns1);
    if (read.method == QLatin1String("manual"))
        result.ethernet = read;
    else
        result.ethernet = Ethernet {QStringLiteral("auto"), {}, {}, {}, {}, {}};
    return result;
}
