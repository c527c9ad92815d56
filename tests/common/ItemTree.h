#pragma once

#include <QList>
#include <QString>

class QQuickItem;
class QQuickWindow;

// Screens are made at run time, so screen tests reach them through the item tree.
namespace ItemTree {
QQuickItem *findItem(QQuickItem *root, const QString &objectName);
// Every text item below root, shown or not.
QList<QQuickItem *> textItems(QQuickItem *root);
// Text items a person can see: hidden subtrees are skipped.
QList<QQuickItem *> visibleTextItems(QQuickItem *root);
// A popup is still shown (or fading out) in the window's overlay.
bool popupShown(QQuickWindow *window);
// An image of the window is still loading.
bool imagesLoading(QQuickWindow *window);
// The one-colour icons shown in the window that leave no mark on its image: each
// is hidden for a second image of the window, and where it stands the two must
// differ. Whatever renderer draws the window, an icon must not go missing.
QStringList undrawnIcons(QQuickWindow *window);
// Texts a person can see whose contrast with the pixels behind them is below
// what small text needs (4.5:1, 3:1 for large text), by the WCAG 2.1
// formula. The window is grabbed with every such text hidden to read what is
// behind it. Disabled controls are exempt; while a popup is shown only the
// texts of the popups count (the rest is dimmed on purpose). Each entry
// names the text and its measured ratio.
QStringList contrastProblems(QQuickWindow *window);
} // namespace ItemTree
