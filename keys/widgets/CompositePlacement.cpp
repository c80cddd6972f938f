/*
 * Picks the dialog's top-left corner from plain rectangles, without touching a widget.
 */
#include "keys/widgets/CompositePlacement.h"

namespace tavrix {

QPoint compositeDialogPosition(const QRect& button, const QSize& dialog, const QRect& screen,
                               bool centred) {
    // A 800 by 600 dialog on a 1920 by 1080 screen at the origin opens at (560, 240).
    if (centred)
        return screen.topLeft() + QPoint((screen.width() - dialog.width()) / 2,
                                         (screen.height() - dialog.height()) / 2);
    // QRect's right() and bottom() are the last pixels inside; the corners lie one beyond.
    const int right = button.x() + button.width();
    const int bottom = button.y() + button.height();
    const QPoint candidates[] = {
        {right, bottom},
        {right, button.y() - dialog.height()},
        {button.x() - dialog.width(), bottom},
        {button.x() - dialog.width(), button.y() - dialog.height()},
    };
    for (const QPoint& at : candidates)
        if (screen.contains(QRect(at, dialog))) return at;
    // Nothing fitted, so part of the dialog will lie beyond the screen's edge.
    return candidates[0];
}

} // namespace tavrix
