#pragma once

#include <QFont>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <functional>

class QQuickItem;
class QQuickItemGrabResult;

// Draws screens off the window, one after another, each once after its own
// preparation: the frame that first shows a screen then finds its glyphs and
// pictures already rendered. The software renderer renders a glyph the first
// time it draws it, at the fraction of a pixel it falls on, so only drawing
// the screen itself readies what its first frame needs; texts that change
// with each passenger are readied by their letters at every fraction.
class ScreenWarmUp : public QObject
{
    Q_OBJECT

public:
    struct Step
    {
        std::function<void()> prepare; // run just before the screen is drawn
        QQuickItem *screen = nullptr;
        // Set: instead of the screen, these lines are drawn in each font of
        // its texts, at every fraction of a pixel a glyph can fall on. Texts
        // no sample foresees (a product's name, an amount) then find their
        // glyphs rendered wherever their letters land.
        QStringList glyphs = {};
    };

    // Runs the steps, each drawn at the window's next frame, then finished;
    // the object goes with context or once done.
    static void start(const QVector<Step> &steps, const std::function<void()> &finished, QObject *context);

private:
    ScreenWarmUp(const QVector<Step> &steps, const std::function<void()> &finished, QObject *context);
    void next();
    bool drawGlyphs(const QQuickItem *screen, const QStringList &lines);

    QVector<Step> m_steps;
    std::function<void()> m_finished;
    QSharedPointer<QQuickItemGrabResult> m_grab;
    QVector<QFont> m_fontsDrawn;
};
