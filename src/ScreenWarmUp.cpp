#include "ScreenWarmUp.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTextLayout>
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
        if (!step.glyphs.isEmpty()) {
            // A font a turn: a passenger's card that comes meanwhile waits
            // for one font's glyphs at most.
            if (!drawGlyphs(step.screen, step.glyphs))
                continue;
            m_steps.prepend(step);
            QTimer::singleShot(0, this, &ScreenWarmUp::next);
            return;
        }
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

namespace {
void collectFonts(const QQuickItem *item, QVector<QFont> &fonts)
{
    if (item->inherits("QQuickText")) {
        const QFont font = item->property("font").value<QFont>();
        if (!fonts.contains(font))
            fonts.append(font);
    }
    const auto children = item->childItems();
    for (const QQuickItem *child : children)
        collectFonts(child, fonts);
}
} // namespace

// Laid out as the screens' texts are (without a paint device, at the
// screen's resolution) and painted as the software renderer paints them, a
// glyph run at a time, so that the glyphs land in the same font's cache. A
// font keeps a glyph for each of up to twelve positions between two pixels.
// OpenGL keeps its glyphs elsewhere, made for a text's size at any position:
// nothing to do there. Draws one font not drawn before; false if none was
// left.
bool ScreenWarmUp::drawGlyphs(const QQuickItem *screen, const QStringList &lines)
{
    constexpr int c_positions = 12;
    const QQuickWindow *window = screen->window();
    if (!window || !window->rendererInterface()
        || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return false;
    QVector<QFont> fonts;
    collectFonts(screen, fonts);
    for (const QFont &font : qAsConst(fonts)) {
        if (m_fontsDrawn.contains(font))
            continue;
        m_fontsDrawn.append(font);
        for (const QString &line : lines) {
            QTextLayout layout(line, font);
            layout.beginLayout();
            const QTextLine text = layout.createLine();
            layout.endLayout();
            if (!text.isValid())
                continue;
            QImage image(layout.boundingRect().size().toSize() + QSize(2, 2),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            const auto runs = layout.glyphRuns();
            for (int i = 0; i < c_positions; ++i) {
                for (const QGlyphRun &run : runs)
                    painter.drawGlyphRun(QPointF(qreal(i) / c_positions, 0), run);
            }
        }
        return true;
    }
    return false;
}
