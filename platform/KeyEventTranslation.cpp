/*
 * Reduces a Qt key event to its native code plus release, repeat and Num Lock state, and leaves
 * the table lookup to translateNativeKey.
 */
#include "platform/KeyEventTranslation.h"

#include <QKeyEvent>

namespace tavrix::platform {

namespace {

bool isKeypadNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Clear:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<TranslatedKey> translateKeyEvent(const QKeyEvent& event) {
    KeyEventState state;
    state.release = event.type() == QEvent::KeyRelease;
    state.autoRepeat = event.isAutoRepeat() && !state.release;
    // Keypad 7 arriving as Key_Home with KeypadModifier gives false, so the lookup picks 0x24
    // instead of 0x67; other keys leave it true.
    state.numLockOn =
        !((event.modifiers() & Qt::KeypadModifier) && isKeypadNavigationKey(event.key()));
    return translateNativeKey(event.nativeScanCode(), KeyCodeSource::X11, state);
}

} // namespace tavrix::platform
