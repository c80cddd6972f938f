// Where the assignment dialog opens: beside the key button that opened it, on the first side
// where the whole dialog fits on the screen, or in the middle of the screen for macros only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tavrix {

// `button` and `screen` in global coordinates. Tried in order: the dialog's top-left corner at
// the button's bottom-right corner; its bottom-left at the button's top-right (going up); its
// top-right at the button's bottom-left (going left); its bottom-right at the button's
// top-left (up and left). When none fits, the first.
QPoint compositeDialogPosition(const QRect& button, const QSize& dialog, const QRect& screen,
                               bool centred);

} // namespace tavrix
