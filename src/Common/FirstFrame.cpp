/*
 * Gives each window one FirstFrame, made on first request as the window's child, that hears the
 * render thread's first frame swap on the GUI thread and then flips shown once.
 */
#include "FirstFrame.h"

#include <QQuickWindow>

FirstFrame::FirstFrame(QQuickWindow *window) : QObject(window)
{
    // frameSwapped comes from the render thread, after the frame went to the
    // screen; queued, the moment is told on the GUI thread.
    m_frameConnection = connect(window, &QQuickWindow::frameSwapped, this, &FirstFrame::onFrameSwapped,
                                Qt::QueuedConnection);
}

FirstFrame *FirstFrame::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    // Only direct children are searched, so the C++ caller and the QML attached property share one
    // object and one shown state.
    if (auto *existing = window->findChild<FirstFrame *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FirstFrame(window);
}

FirstFrame *FirstFrame::qmlAttachedProperties(QObject *object)
{
    return of(qobject_cast<QQuickWindow *>(object));
}

void FirstFrame::registerType()
{
    // The static initializer runs only on the first call, so later calls register nothing.
    static const bool registered = [] {
        qmlRegisterUncreatableType<FirstFrame>("Tallyport", 1, 0, "FirstFrame",
                                               QStringLiteral("FirstFrame is attached to a window"));
        return true;
    }();
    Q_UNUSED(registered)
}

void FirstFrame::onFrameSwapped()
{
    // Only the first swap matters, so later frames stop coming here; the m_shown check keeps a
    // swap already queued from emitting twice.
    disconnect(m_frameConnection);
    if (m_shown)
        return;
    m_shown = true;
    emit shownChanged();
}
