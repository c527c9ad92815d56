/*
 * Checks screens through a Qt Quick window's visual item tree (childItems, not object parents):
 * finding items by objectName, gathering text items, spotting shown popups and loading images. The
 * two drawing checks, undrawnIcons and contrastProblems, grab the window as drawn, set the items
 * under test to opacity 0, grab it again and put each item's opacity back before comparing the two
 * images pixel by pixel. Those checks therefore briefly change the items' opacity and need a
 * window that can be grabbed.
 */
#include "ItemTree.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ItemTree {

// Depth-first and pre-order, so the first match in that order wins; root itself is tested, and a
// null root gives null.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

static void collectTexts(QQuickItem *root, bool visibleOnly, QList<QQuickItem *> &found)
{
    // When visibleOnly is set, a hidden item cuts off its whole subtree, visible children
    // included.
    if (!root || (visibleOnly && !root->isVisible()))
        return;
    // Matched with inherits, so types derived from QQuickText count; a text item's own children
    // are still searched.
    if (root->inherits("QQuickText"))
        found << root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, visibleOnly, found);
}

QList<QQuickItem *> textItems(QQuickItem *root)
{
    QList<QQuickItem *> found;
    collectTexts(root, false, found);
    return found;
}

QList<QQuickItem *> visibleTextItems(QQuickItem *root)
{
    QList<QQuickItem *> found;
    collectTexts(root, true, found);
    return found;
}

// Looks only at overlays that are direct children of the content item, and at their direct
// children; window must not be null.
bool popupShown(QQuickWindow *window)
{
    const auto items = window->contentItem()->childItems();
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickOverlay"))
            continue;
        const auto popups = item->childItems();
        for (QQuickItem *popup : popups) {
            if (popup->isVisible())
                return true;
        }
    }
    return false;
}

// Every item below root in the visual tree (the items' object parents may be
// elsewhere: a screen's items are not all object children of the window).
static void collectItems(QQuickItem *root, QList<QQuickItem *> &found)
{
    // Root itself is not added, only what lies below it.
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        found << child;
        collectItems(child, found);
    }
}

static QList<QQuickItem *> allItems(QQuickWindow *window)
{
    QList<QQuickItem *> found;
    collectItems(window->contentItem(), found);
    return found;
}

bool imagesLoading(QQuickWindow *window)
{
    const auto items = allItems(window);
    for (QQuickItem *item : items) {
        // Subclasses of QQuickImageBase count too; one loading image is enough.
        if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2) // Loading
            return true;
    }
    return false;
}

QStringList undrawnIcons(QQuickWindow *window)
{
    // Taken before any icon is hidden, so this is the image a person sees.
    const QImage shown = window->grabWindow();
    const QRect frame(QPoint(0, 0), shown.size());
    QList<QPair<QQuickItem *, QRect>> icons;
    const auto items = allItems(window);
    for (QQuickItem *item : items) {
        // The class name is matched by prefix, so QML types built on TintedIcon, whose generated
        // class names extend it, are included.
        if (!item->isVisible() || !QByteArray(item->metaObject()->className()).startsWith("TintedIcon"))
            continue;
        const QRect box
            = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect() & frame;
        if (!box.isEmpty())
            icons << qMakePair(item, box);
    }
    if (icons.isEmpty())
        return {};
    // Hidden through opacity: a screen may bind an icon's visibility, and
    // setting it from here would cut that binding for the shots that follow.
    QList<qreal> opacities;
    for (const auto &icon : qAsConst(icons)) {
        opacities << icon.first->opacity();
        icon.first->setOpacity(0);
    }
    const QImage bare = window->grabWindow();
    // Opacities were stored in the same order as icons, so index i restores the right item.
    for (int i = 0; i < icons.size(); ++i)
        icons.at(i).first->setOpacity(opacities.at(i));

    QStringList problems;
    for (const auto &icon : qAsConst(icons)) {
        const QRect &box = icon.second;
        const QColor tint = icon.first->property("color").value<QColor>();
        int marked = 0;
        int tinted = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb s = shown.pixel(x, y);
                const QRgb b = bare.pixel(x, y);
                const double d[3]
                    = {double(qRed(s) - qRed(b)), double(qGreen(s) - qGreen(b)), double(qBlue(s) - qBlue(b))};
                // A pixel counts as marked only when its channel changes add up to more than 48,
                // e.g. 20+20+10 = 50 counts but 16+16+16 = 48 does not.
                if (qAbs(d[0]) + qAbs(d[1]) + qAbs(d[2]) <= 48)
                    continue;
                ++marked;
                // Drawn in its colour: the pixel moved from what lies beneath
                // towards the tint, by the icon's coverage and opacity.
                const double c[3] = {double(tint.red() - qRed(b)), double(tint.green() - qGreen(b)),
                                     double(tint.blue() - qBlue(b))};
                const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
                // t projects the change onto the line from the background towards the tint and off
                // is what is left over. Background (0,0,0), tint (200,100,0), shown (100,50,0):
                // d=(100,50,0), c=(200,100,0), cc=50000, t=25000/50000=0.5, off=0, so the pixel is
                // tinted. A tint equal to the background gives cc=0 and t=0: never tinted.
                const double t = cc > 0 ? (d[0] * c[0] + d[1] * c[1] + d[2] * c[2]) / cc : 0;
                double off = 0;
                for (int i = 0; i < 3; ++i)
                    off += qAbs(d[i] - t * c[i]);
                if (t > 0.1 && off <= 32)
                    ++tinted;
            }
        }
        // A thin outline icon covers a few percent of its box.
        if (marked < box.width() * box.height() / 50 || tinted < marked / 2)
            problems << QStringLiteral("%1 in %2 at %3,%4 (%5 of %6 pixels drawn, %7 in its colour)")
                            .arg(icon.first->property("icon").toString(), tint.name())
                            .arg(box.x())
                            .arg(box.y())
                            .arg(marked)
                            .arg(box.width() * box.height())
                            .arg(tinted);
    }
    return problems;
}

static qreal channel(qreal c)
{
    // The sRGB-to-linear step of the WCAG relative luminance formula, on a channel from 0 to 1.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

static qreal luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

static qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Lighter over darker, so the order of a and b does not matter; the result runs from 1 (equal)
    // to 21 (black on white).
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

static bool inOverlay(QQuickItem *item)
{
    // Starts at the item itself, then walks up through every visual ancestor.
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

QStringList contrastProblems(QQuickWindow *window)
{
    // Decided once, before any text is looked at.
    const bool popup = popupShown(window);
    const QRectF frame(QPointF(0, 0), window->size());
    struct Shown
    {
        QQuickItem *item;
        QRect box;
        QColor colour;
        bool large;
    };
    QList<Shown> texts;
    const auto items = allItems(window);
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput"))
            continue;
        if (!item->isVisible() || !item->isEnabled() || item->property("text").toString().trimmed().isEmpty())
            continue;
        if (popup && !inOverlay(item))
            continue;
        qreal opacity = 1;
        bool hidden = false;
        QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & frame;
        // Opacity multiplies down the chain, so two ancestors at 0.5 leave 0.25; the walk stops at
        // the first hidden ancestor, and each clipping ancestor narrows the box.
        for (QQuickItem *p = item; p && !hidden; p = p->parentItem()) {
            opacity *= p->opacity();
            hidden = !p->isVisible() || opacity < 0.01;
            if (p != item && p->clip())
                box &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        }
        if (hidden || box.width() < 2 || box.height() < 2)
            continue;
        QColor colour = item->property("color").value<QColor>();
        // The colour's own alpha scaled by the combined opacity, used below to blend it over each
        // background pixel.
        colour.setAlphaF(colour.alphaF() * opacity);
        const QFont font = item->property("font").value<QFont>();
        // Without a pixel size, points become pixels at 96 per inch: 18pt is 24px (large), and
        // 14pt bold is about 18.67px (large as well).
        const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        const bool large = px >= 24 || (font.bold() && px >= 18.66);
        texts << Shown {item, box.toAlignedRect(), colour, large};
    }
    if (texts.isEmpty())
        return {};

    // RGB32, so each scan line can be read directly as QRgb values below.
    const QImage drawn = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    QList<qreal> opacities;
    for (const Shown &t : qAsConst(texts)) {
        opacities << t.item->opacity();
        t.item->setOpacity(0);
    }
    const QImage behind = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < texts.size(); ++i)
        texts.at(i).item->setOpacity(opacities.at(i));

    QStringList problems;
    for (const Shown &t : qAsConst(texts)) {
        // Keeps the scan inside the image even if the stored box extends past it.
        const QRect box = t.box & behind.rect();
        // Covered by something drawn over it (a screen over the window's
        // own labels): nobody sees it.
        if (drawn.copy(box) == behind.copy(box))
            continue;
        QList<qreal> ratios;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(behind.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor bg = QColor::fromRgb(line[x]);
                const qreal a = t.colour.alphaF();
                // The text colour blended over this background pixel, then compared with that same
                // pixel.
                const QColor fg = QColor::fromRgbF(t.colour.redF() * a + bg.redF() * (1 - a),
                                                   t.colour.greenF() * a + bg.greenF() * (1 - a),
                                                   t.colour.blueF() * a + bg.blueF() * (1 - a));
                ratios << contrast(fg, bg);
            }
        }
        if (ratios.isEmpty())
            continue;
        // Nearly the worst place behind the text: a few pixels of an edge or
        // a neighbour's outline do not decide it.
        std::sort(ratios.begin(), ratios.end());
        // The tenth percentile: with 200 pixels this is index 20, the 21st lowest ratio.
        const qreal ratio = ratios.at(ratios.size() / 10);
        // 3:1 for large text, 4.5:1 otherwise, the WCAG 2.1 minimums.
        const qreal needed = t.large ? 3.0 : 4.5;
        if (ratio < needed)
            problems << QStringLiteral("\"%1\" (%2) %3:1, needs %4:1")
                            .arg(t.item->property("text").toString().left(40), t.item->objectName())
                            .arg(ratio, 0, 'f', 2)
                            .arg(needed, 0, 'f', 1);
    }
    return problems;
}

} // namespace ItemTree
