// The lighting preview on the main window: the overlay above the key buttons and the driver
// that feeds it from the panel's state on every tick of timer 1052. The window runs that timer
// only while it is shown, so a hidden window costs nothing here.
#pragma once

#include "lighting/widgets/LightingPreviewDriver.h"

#include <memory>

namespace tavrix::lighting {
class LightingPanelState;
}
namespace tavrix::lighting::widgets {
class LightingPreviewOverlay;
}

namespace tavrix::app {

class CTavrixDlg;

class MainWindowPreview {
public:
    MainWindowPreview(CTavrixDlg& window, lighting::LightingPanelState& panel);
    ~MainWindowPreview();

    // Takes the key buttons' places; after the window has been laid out.
    void placeKeys();
    void tick() { driver_->tick(); }
    lighting::widgets::LightingPreviewDriver& driver() { return *driver_; }
    lighting::widgets::LightingPreviewOverlay& overlay() { return *overlay_; }

private:
    CTavrixDlg& window_;
    lighting::widgets::LightingPreviewOverlay* overlay_; // owned by the window
    std::unique_ptr<lighting::widgets::LightingPreviewDriver> driver_;
};

} // namespace tavrix::app
