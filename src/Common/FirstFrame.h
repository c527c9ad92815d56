#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtQml/qqml.h>

#include <memory>
#include <utility>

class QQuickWindow;

// The moment a window's first frame is on the screen, said once. What waits
// for it (the hidden screens joining the window, the controller's warm-up of
// the result screens, readiness reported to systemd) listens here rather than
// following the window's frames itself. One per window, a child of it, made
// the first time it is asked for; main.qml asks as it loads, as the window's
// attached FirstFrame, so it never misses the frame.
class FirstFrame : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static FirstFrame *of(QQuickWindow *window);
    // For "FirstFrame.shown" on a window in QML; null on anything else.
    static FirstFrame *qmlAttachedProperties(QObject *object);
    // Makes "import Tallyport 1.0" give the screens the attached type; the
    // controller and the resources' set-up both call it, for whichever of
    // them loads main.qml. Once is enough.
    static void registerType();

    bool shown() const { return m_shown; }

    // Calls f on the GUI thread once the first frame is out: at once when it
    // already is. Nothing is called once context is gone.
    template<typename Functor> void whenShown(QObject *context, Functor f)
    {
        if (m_shown) {
            f();
            return;
        }
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(this, &FirstFrame::shownChanged, context, [once, f = std::move(f)]() {
            QObject::disconnect(*once);
            f();
        });
    }

Q_SIGNALS:
    void shownChanged();

private:
    explicit FirstFrame(QQuickWindow *window);
    void onFrameSwapped();

    bool m_shown = false;
    QMetaObject::Connection m_frameConnection;
};

QML_DECLARE_TYPEINFO(FirstFrame, QML_HAS_ATTACHED_PROPERTIES)
