/*
 * Copies finished layout values onto existing widgets, one independent function per kind of
 * control, with no state kept between calls.
 */
#include "ui/widgets/SkinControls.h"

#include <QWidget>

namespace tavrix {

void placeImageButton(CPngButton& button, const ImageButtonLayout& layout,
                      const ButtonPictures& windowPictures) {
    button.setGeometry(toQRect(layout.rect));
    button.setImages(windowPictures, false);
    button.setImageOffset(layout.sourceX, layout.sourceY, false);
    button.setEnabled(layout.enabled);
}

void placeRect(QWidget& control, const SkinRect& rect) {
    control.setGeometry(toQRect(rect));
}

void placePosition(QWidget& control, const PositionLayout& position) {
    control.move(position.x, position.y);
    // Queues a repaint for the event loop, since moving a widget alone need not redraw its
    // contents.
    control.update();
}

// Leaves the button's enabled state as it was, unlike placeImageButton, which sets it from the
// layout.
void placeSplitButton(CPngButton& button, const SplitButtonLayout& layout, const QPixmap& picture) {
    button.setGeometry(toQRect(layout.rect));
    button.setImages(picture, picture, picture, picture, picture, false);
    button.setImageOffset(layout.sourceX, layout.sourceY, false);
}

} // namespace tavrix
