// Puts the lighting panel into the main window: the panel's controller over the window's
// controls, its command rows, the slider message, the read-all's refresh and the language
// change. Called once the window's controls are laid out.
#pragma once

namespace tavrix {
class LanguageTexts;
}

namespace tavrix::lighting {
class LightingPanel;
}

namespace tavrix::app {

class CTavrixDlg;
class DeviceSide;

// The panel lives as long as the window (it is the window's child).
lighting::LightingPanel& plugLightingPanel(CTavrixDlg& window, DeviceSide& side,
                                           const LanguageTexts& texts);

} // namespace tavrix::app
