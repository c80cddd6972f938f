// A Qt key event as a keyboard hook would have delivered it (see NativeKeyTranslator.h).
#pragma once

#include "platform/NativeKeyTranslator.h"

#include <optional>

class QKeyEvent;

namespace tavrix::platform {

// The keystroke of `event` from its native scan code, or nothing when the event carries none
// the table knows (synthesised events, platforms without X key codes). Qt's X11 and Wayland
// plugins both report X key codes; the Num Lock state of a keypad key is read from the Qt key
// it produced (a navigation key means Num Lock is off).
std::optional<TranslatedKey> translateKeyEvent(const QKeyEvent& event);

} // namespace tavrix::platform
