#include "Console.h"

#include "BoardService.h"
#include "PassengerFlow.h"
#include "ValidatorService.h"

#include <QJsonObject>
#include <QTextStream>

#include <unistd.h>

Console::Console(ValidatorService &validator, BoardService &board, PassengerFlow &flow, int paceMs,
                 QObject *parent)
    : QObject(parent)
    , m_validator(validator)
    , m_board(board)
    , m_flow(flow)
    , m_paceMs(paceMs)
    , m_notifier(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read))
{
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &Console::onReadable);
}

QString Console::help()
{
    return QStringLiteral(
               "Commands:\n"
               "  valid [PRODUCT]         a valid card or ticket (default epurse)\n"
               "  deny ID [PRODUCT]       a refused one with the deny-reason id (103, 203, 207, 999, ...)\n"
               "  retry                   ask the passenger to present the card again\n"
               "  ignition on|off         vehicle ignition\n"
               "  online | degraded | outofservice | offline | init | nontp | updating\n"
               "                          validator state\n"
               "  maintenance [OBC-URL]   scan a maintenance barcode (OBC URL and manual eth0 settings)\n"
               "  auto on|off             the scripted passenger flow\n"
               "  help, quit\n"
               "PRODUCT: %1\n")
        .arg(PassengerFlow::productNames().join(QStringLiteral(", ")));
}

void Console::onReadable()
{
    char chunk[512];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        m_notifier->setEnabled(false); // end of input: keep running on the script alone
        return;
    }
    m_buffer.append(chunk, int(n));
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        if (!line.isEmpty() && !execute(line))
            QTextStream(stdout) << "unknown command: " << line << "\n" << help() << Qt::flush;
    }
}

bool Console::execute(const QString &line)
{
    using Mode = ValidatorService::Mode;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0).toLower();
    const QString arg = words.value(1).toLower();
    const QStringList products = PassengerFlow::productNames();

    if (command == QLatin1String("help")) {
        QTextStream(stdout) << help() << Qt::flush;
    } else if (command == QLatin1String("quit") || command == QLatin1String("exit")) {
        emit quitRequested();
    } else if (command == QLatin1String("valid")) {
        const QString product = arg.isEmpty() ? QStringLiteral("epurse") : arg;
        if (!products.contains(product))
            return false;
        m_flow.present(product);
    } else if (command == QLatin1String("deny")) {
        bool ok = false;
        const int id = arg.toInt(&ok);
        const QString product
            = words.value(2, id < 200 ? QStringLiteral("barcode") : QStringLiteral("epurse")).toLower();
        if (!ok || !products.contains(product))
            return false;
        m_flow.present(product, false, id);
    } else if (command == QLatin1String("retry")) {
        m_validator.retry();
    } else if (command == QLatin1String("ignition")
               && (arg == QLatin1String("on") || arg == QLatin1String("off"))) {
        m_board.setIgnition(arg == QLatin1String("on"));
    } else if (command == QLatin1String("online")) {
        m_validator.setMode(Mode::Online);
    } else if (command == QLatin1String("degraded")) {
        m_validator.setMode(Mode::Degraded);
    } else if (command == QLatin1String("outofservice")) {
        m_validator.setMode(Mode::OutOfService);
    } else if (command == QLatin1String("offline")) {
        m_validator.setMode(Mode::Offline);
    } else if (command == QLatin1String("init")) {
        m_validator.setMode(Mode::Init);
    } else if (command == QLatin1String("nontp")) {
        m_validator.setMode(Mode::NoNtp);
    } else if (command == QLatin1String("updating")) {
        m_validator.setMode(Mode::RfidUpdating);
    } else if (command == QLatin1String("maintenance")) {
        const QString obc = words.value(1, QStringLiteral("mqtt://obc:secret@192.0.2.20:1883"));
        m_validator.maintenanceBarcode(QJsonObject {
            {QStringLiteral("validator"), QJsonObject {{QStringLiteral("obc"), obc}}},
            {QStringLiteral("network"),
             QJsonObject {{QStringLiteral("eth0"),
                           QJsonObject {{QStringLiteral("method"), QStringLiteral("manual")},
                                        {QStringLiteral("address"), QStringLiteral("192.0.2.41")},
                                        {QStringLiteral("netmask"), QStringLiteral("255.255.255.0")},
                                        {QStringLiteral("gateway"), QStringLiteral("192.0.2.1")},
                                        {QStringLiteral("dns0"), QStringLiteral("192.0.2.1")},
                                        {QStringLiteral("dns1"), QString()}}}}}});
    } else if (command == QLatin1String("auto") && arg == QLatin1String("on")) {
        m_flow.start(m_paceMs, true);
    } else if (command == QLatin1String("auto") && arg == QLatin1String("off")) {
        m_flow.stop();
    } else {
        return false;
    }
    return true;
}
