#include "GlyphWarmUp.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QVariantMap>

namespace tallyport {
namespace {

// What a result shows beyond the words of the sample results: figures,
// signs and any product name, in both languages of the screens.
QString everyLetter()
{
    QString letters = QStringLiteral("0123456789 .,:;-+/%()'\"!?€");
    for (QChar c = u'A'; c <= u'Z'; c = QChar(c.unicode() + 1))
        letters += c;
    for (QChar c = u'a'; c <= u'z'; c = QChar(c.unicode() + 1))
        letters += c;
    for (QChar c = QChar(0x0386); c <= QChar(0x03ce); c = QChar(c.unicode() + 1))
        letters += c;
    return letters;
}

void collect(QQuickItem *item, QSet<QString> &seen, QVector<QFont> &fonts)
{
    const QVariant font = item->property("font");
    const QVariant info = item->property("fontInfo");
    if (font.isValid() && info.isValid() && item->property("text").isValid()) {
        // The size a fitted text is drawn at, not the one it asks for.
        QFont shown = font.value<QFont>();
        const int pixelSize = info.toMap().value(QStringLiteral("pixelSize")).toInt();
        if (pixelSize > 0)
            shown.setPixelSize(pixelSize);
        if (!seen.contains(shown.key())) {
            seen.insert(shown.key());
            fonts << shown;
        }
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, seen, fonts);
}

} // namespace

void warmGlyphs(QQuickItem *root, QSet<QString> &drawn)
{
    if (!root)
        return;
    QVector<QFont> fonts;
    collect(root, drawn, fonts);
    if (fonts.isEmpty())
        return;
    const QString letters = everyLetter();
    // Both forms a window's picture may take: the glyphs are kept apart for
    // an opaque picture and one with alpha.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage image(16, 16, format);
        QPainter painter(&image);
        for (const QFont &font : qAsConst(fonts)) {
            painter.setFont(font);
            painter.drawText(QPointF(0, 8), letters);
        }
    }
}

} // namespace tallyport
