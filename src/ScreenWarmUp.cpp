#include "ScreenWarmUp.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QTimer>

void ScreenWarmUp::start(const QVector<Step> &steps, const std::function<void()> &finished, QObject *context)
{
    (new ScreenWarmUp(steps, finished, context))->next();
}

ScreenWarmUp::ScreenWarmUp(const QVector<Step> &steps, const std::function<void()> &finished,
                           QObject *context)
    : QObject(context), m_steps(steps), m_finished(finished)
{
}

void ScreenWarmUp::next()
{
    m_grab.reset();
    while (!m_steps.isEmpty()) {
        const Step step = m_steps.takeFirst();
        if (!step.screen)
            continue;
        if (step.prepare)
            step.prepare();
        m_grab = step.screen->grabToImage();
        if (!m_grab)
            continue;
        // The grab is let go a turn later, not inside its own signal.
        connect(m_grab.data(), &QQuickItemGrabResult::ready, this,
                [this] { QTimer::singleShot(0, this, &ScreenWarmUp::next); });
        return;
    }
    if (m_finished)
        m_finished();
    deleteLater();
}
