#pragma once

#include <QSet>
#include <QString>

class QQuickItem;

namespace tallyport {
// Draws, off the window, every letter a text under root may show, in the
// font and the size it shows them at, so that the frame which first shows
// them finds their glyphs already rendered. The software renderer renders a
// glyph the first time it draws it, and the first passenger's result screen
// would otherwise pay for every glyph of its texts. A font in drawn (by its
// key) is skipped, and every font drawn is added to it.
void warmGlyphs(QQuickItem *root, QSet<QString> &drawn);
} // namespace tallyport
