#include "Toolkit.h"

#include <QByteArray>
#include <QDebug>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
void setUnlessSet(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}
} // namespace

namespace tallyport {
void prepareToolkit()
{
    // The style settings (Material, dark theme, accent) live beside the
    // screens in the bundle, not at the bundle's root where the toolkit
    // looks by default.
    setUnlessSet("QT_QUICK_CONTROLS_CONF", QByteArrayLiteral(":/qml/qtquickcontrols2.conf"));
    // The window asks for its next frame at once, not 5 ms later as the
    // platform does by default to gather changes: what one message or touch
    // changes is changed in one go before the frame is drawn anyway, and the
    // frame a passenger waits for after a result should not wait longer.
    setUnlessSet("QT_QPA_UPDATE_IDLE_TIME", QByteArrayLiteral("0"));
}

void chooseRenderer()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        return;
    // The toolkit itself falls back where the platform has no OpenGL at all
    // (asking those for a context only earns a warning); a platform that has
    // it but cannot make a context (no GPU, no driver) would abort at the
    // first frame.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("linuxfb") || platform == QLatin1String("vnc")
        || platform == QLatin1String("minimal"))
        return;
    QOpenGLContext probe;
    if (probe.create())
        return;
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    qWarning().noquote().nospace() << "[Toolkit] No OpenGL context on the platform "
                                   << QGuiApplication::platformName()
                                   << ": drawing with the software renderer";
}

void prepareMemory()
{
#ifdef __GLIBC__
    // Decoded pictures and the copies made to upload them are large and
    // short-lived. By default the allocator raises its threshold for mapping
    // blocks of their own to the largest block freed so far, so after the
    // first pictures the next ones come from the heap, and what they leave
    // there when freed stays with the process for as long as it runs. Held
    // at 256 KiB they get their own mapping and go back when freed. Lower
    // would map the blocks the window allocates for every frame. Freed heap
    // up to 4 MiB stays at the top for the next frame instead of being given
    // back and asked for again each time.
    // A threshold the operator set, by its variable or as a tunable, stays:
    // mallopt would override either.
    const QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    if (qEnvironmentVariableIsEmpty("MALLOC_MMAP_THRESHOLD_")
        && !tunables.contains("glibc.malloc.mmap_threshold"))
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (qEnvironmentVariableIsEmpty("MALLOC_TRIM_THRESHOLD_")
        && !tunables.contains("glibc.malloc.trim_threshold"))
        mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace tallyport
