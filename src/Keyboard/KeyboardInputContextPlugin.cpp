#include "KeyboardInputContextPlugin.h"

#include <QDebug>
#include <qpa/qplatforminputcontextfactory_p.h>

namespace {
const char c_prefix[] = "[Keyboard] ";
const char c_qtKeyboard[] = "qtvirtualkeyboard";
} // namespace

QPlatformInputContext *KeyboardInputContextPlugin::create(const QString &key, const QStringList &paramList)
{
    Q_UNUSED(paramList)
    if (key.compare(QLatin1String("freevirtualkeyboard"), Qt::CaseInsensitive) != 0)
        return nullptr;
    // Qt's keyboard refuses to start unless the variable names it, and its
    // QML types expect the same.
    qputenv("QT_IM_MODULE", QByteArray(c_qtKeyboard));
    // The screens place the keyboard panel themselves; Qt's own window for it
    // would cover a passenger screen if a field ever took the focus there.
    if (qEnvironmentVariableIsEmpty("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE"))
        qputenv("QT_VIRTUALKEYBOARD_DESKTOP_DISABLE", QByteArrayLiteral("1"));
    QPlatformInputContext *context = QPlatformInputContextFactory::create(QLatin1String(c_qtKeyboard));
    if (!context) {
        qWarning().noquote().nospace()
            << c_prefix
            << "WARN: No on-screen keyboard: Qt's virtual keyboard plug-in is not installed "
               "(qtvirtualkeyboard-plugin)";
    }
    return context;
}

#include "moc_KeyboardInputContextPlugin.cpp"
