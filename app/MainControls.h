// Every control of the main window as data: its id, the key that places it in Skins/Main.ini
// and what kind of control it is. The window builds itself from these tables; the parts that
// give the controls behaviour find them by id.
#pragma once

#include "keys/KeyButtons.h"
#include "keys/KeyCode.h"

#include <span>
#include <string>

namespace tavrix::app {

enum class ControlKind {
    ImageButton,  // cut from the window's five state pictures
    Indicator,    // image button whose single picture comes from Arrow.jpg (BUTTONINFO2)
    ArrowButton,  // the lighting panel's split arrows, picture from Arrow.jpg
    Label,        // transparent text in the window's colour
    Picture,      // a bitmap of the lighting panel, swapped by its owner
    ColourButton, // colour swatch with palette
    Slider,       // bitmap slider, posts 0x28D1
    DropDown,     // list of the lighting panel
    NumberBox,    // RGB edit boxes
};

struct MainControl {
    int id;              // 0: the control sends no command
    const char* skinKey; // BUTTONINFO key in Main.ini
    ControlKind kind;
    const char* pictureKey = nullptr; // BUTTONINFO2 key (Indicator, ArrowButton), or bitmap
    bool startsHidden = false;
};

// Every control except the key buttons and G buttons.
std::span<const MainControl> mainControls();

// The 105 key buttons (id, KeyCode) are keys/KeyButtons.h's `keyButtons()`.
using tavrix::KeyButton;
using tavrix::keyButtons;

// "KEY_%03X" of the button's key row.
std::string keyButtonSkinKey(const KeyButton& button);

// The captioned buttons and the language key of their caption (section TEXT).
struct CaptionedButton {
    int id;
    const char* textKey;
};
std::span<const CaptionedButton> captionedButtons();

} // namespace tavrix::app
