#pragma once

#include <qpa/qplatforminputcontextplugin_p.h>

// The input method the program names ("freevirtualkeyboard"), linked into the
// program itself: it hands over to Qt's virtual keyboard from Debian's
// packages, which answers to its own name only.
class KeyboardInputContextPlugin : public QPlatformInputContextPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "KeyboardInputContextPlugin.json")

public:
    QPlatformInputContext *create(const QString &key, const QStringList &paramList) override;
};
