#include "app/MainWindowPreview.h"

#include "app/CTavrixDlg.h"
#include "lighting/LightingPanelState.h"
#include "lighting/PreviewLayout.h"
#include "lighting/widgets/LightingPreviewOverlay.h"

#include <chrono>

namespace tavrix::app {

MainWindowPreview::MainWindowPreview(CTavrixDlg& window, lighting::LightingPanelState& panel)
    : window_(window), overlay_(new lighting::widgets::LightingPreviewOverlay(&window)) {
    // Hues differ from run to run; within a run they never repeat on a clock boundary.
    const auto seed =
        static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    driver_ = std::make_unique<lighting::widgets::LightingPreviewDriver>(panel, *overlay_, seed);
    panel.addObserver([driver = driver_.get()] { driver->panelChanged(); });
}

MainWindowPreview::~MainWindowPreview() = default;

void MainWindowPreview::placeKeys() {
    std::vector<std::pair<int, QRect>> keys;
    for (const lighting::preview::PreviewButton& b : lighting::preview::previewButtons())
        if (const QWidget* w = window_.control(b.controlId))
            keys.emplace_back(b.slot, w->geometry());
    // The window paints its picture under the keys; the bands paint it in the gaps they join.
    overlay_->setKeys(keys, window_.backgroundPicture().toImage());
}

} // namespace tavrix::app
