#include "app/LightingWiring.h"

#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "lighting/widgets/LightingPanel.h"
#include "platform/ProgramPaths.h"
#include "ui/IniFile.h"
#include "ui/LanguageTexts.h"
#include "ui/SkinLayout.h"

#include <memory>

namespace tavrix::app {

namespace ids = lighting::panel_ids;
static_assert(ids::kModeList == kIdModeList);
static_assert(ids::kBrightness == kIdBrightnessSlider);
static_assert(ids::kSpeed == kIdSpeedSlider);
static_assert(ids::kReportRate[0] == kIdReportRate[0] && ids::kReportRate[3] == kIdReportRate[3]);

lighting::LightingPanel& plugLightingPanel(CTavrixDlg& window, DeviceSide& side,
                                           const LanguageTexts& texts) {
    lighting::LightingPanelHost host;
    host.control = [&window](int id) { return window.control(id); };
    host.picture = [&window](const QString& name) {
        return QPixmap::fromImage(window.loadSkinPicture(name));
    };
    // The layout file is read once: every refresh of the panel places the direction keys.
    host.layoutPosition =
        [layout = std::make_shared<const CIniFile>(platform::toPath(window.layoutPath()))](
            std::string_view key) -> std::optional<QPoint> {
        const PositionLayout at = layoutPosition(*layout, kSkinButtonSection, key);
        return QPoint(at.x, at.y);
    };
    host.modeName = [&texts](int mode) { return QString::fromStdString(texts.modeTextOf(mode)); };
    host.send = [&side](const lighting::PanelChange& change) { side.sendLighting(change); };
    host.storeSwitch = [&side](bool on) { side.storePanelSwitch(on); };
    host.selectActiveProfile = [&side](std::function<void(bool)> done) {
        side.selectActiveProfile(std::move(done));
    };

    auto* panel = new lighting::LightingPanel(side.lightingPanel(), std::move(host), &window);
    panel->setUp();
    for (int id : lighting::LightingPanel::commandIds())
        window.commands().add(id, [panel](int clicked) { panel->command(clicked); });
    window.messages().replaceHandler(kMsgSlider, [panel](std::uint64_t w, std::int64_t l) {
        panel->sliderMoved(static_cast<int>(w), static_cast<int>(l));
    });
    // Restore defaults (1138) belongs to the key selection: after its question and the keys,
    // with the panel on, the lighting part runs here; Apply follows.
    KeyClickTargets& targets = side.keyClickTargets();
    targets.lightingPanelOn = [&side] { return side.lightingPanel().panelOn(); };
    targets.resetKeyColours = [panel] { panel->restoreDefaults(); };
    QObject::connect(&window, &CTavrixDlg::languageApplied, panel,
                     &lighting::LightingPanel::languageChanged);
    // Switching the panel on or choosing a mode unchecks every key; once the panel is off the
    // keys show their assignments and switch-mode marks again.
    panel->hooks().redrawKeyMarks = [&side] { side.keySelection().refreshKeyButtons(); };
    side.setLightingRead([panel] { panel->refreshPanel(); });
    side.setPanelSwitchOff([panel] { panel->switchOff(); });
    // The lock indicators beside the panel only show their pictures; they take no clicks.
    for (int id : {kIdLockCaps, kIdLockNum, kIdLockScroll})
        if (QWidget* indicator = window.control(id)) indicator->setEnabled(false);
    panel->refreshPanel();
    return *panel;
}

} // namespace tavrix::app
