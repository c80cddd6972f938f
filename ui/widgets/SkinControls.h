// Applying the layout readers' results to the controls of a skinned window.
#pragma once

#include "ui/SkinLayout.h"
#include "ui/widgets/CPngButton.h"

#include <QRect>

class QWidget;

namespace tavrix {

inline QRect toQRect(const SkinRect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

// An image button on its rectangle, with the window's state pictures cut at its source
// position; a button the skin leaves at (1, 1) is disabled.
void placeImageButton(CPngButton& button, const ImageButtonLayout& layout,
                      const ButtonPictures& windowPictures);
// A control moved to its rectangle.
void placeRect(QWidget& control, const SkinRect& rect);
// A control moved to (x, y), keeping its size.
void placePosition(QWidget& control, const PositionLayout& position);
// A button whose single picture serves every state.
void placeSplitButton(CPngButton& button, const SplitButtonLayout& layout, const QPixmap& picture);

} // namespace tavrix
