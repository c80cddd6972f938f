/*
 * Keeps one of two groups of key buttons usable and draws the matching indicator. At start the
 * stored value is shown; after that each toggle reads the setting, writes the opposite and shows
 * what the write returned. The registered handlers keep references to the window and the settings,
 * so both must outlive them.
 */
#include "app/FlipSetting.h"

#include "app/CTavrixDlg.h"
#include "app/MainWindowIds.h"
#include "base/SettingsStore.h"
#include "platform/ProgramPaths.h"
#include "ui/IniFile.h"
#include "ui/SkinLayout.h"
#include "ui/UiSettings.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/SkinControls.h"

namespace tavrix::app {

namespace {

constexpr int kFlipFKeys[] = {1010, 1011, 1012, 1013}; // F1-F4
// The indicator's picture set of each value (BUTTONINFO2 keys).
constexpr const char* kIndicatorPictures[] = {"FLIP_00", "FLIP_01"};

} // namespace

// Every value other than 1 gets the F keys, the same fallback showFlip applies.
std::span<const int> keysOfFlip(int flip) {
    if (flip == 1) return kIdDKeys;
    return kFlipFKeys;
}

// The value is first brought to 0 or 1, because it indexes the two picture names: a 7 is shown as
// 0.
void showFlip(CTavrixDlg& window, int flip) {
    flip = flip == 1 ? 1 : 0;
    for (int value : {0, 1})
        for (int id : keysOfFlip(value))
            if (QWidget* key = window.control(id)) key->setEnabled(value == flip);
    auto* indicator = qobject_cast<CPngButton*>(window.control(kIdFlip0));
    if (!indicator) return;
    const CIniFile layout(platform::toPath(window.layoutPath()));
    // The arrow sheet the layout decoded, not a decode of its own.
    const QPixmap arrow =
        QPixmap::fromImage(window.skinPictures().image(QStringLiteral("Arrow.jpg")));
    placeSplitButton(*indicator,
                     layoutSplitButton(layout, kSkinButtonSection, "FLIP_0", kSkinButtonSection2,
                                       kIndicatorPictures[flip]),
                     arrow);
    indicator->update();
}

void plugFlip(CTavrixDlg& window, SettingsStore& settings) {
    showFlip(window, readFlip(settings));
    for (int id : {kIdFlip1, kIdFlip2})
        window.commands().add(id, [&window, &settings](int) {
            // Reading again on every click lets both buttons toggle the current value: 0 gives 1 -
            // 0 = 1, and 1 gives 0.
            showFlip(window, writeFlip(settings, 1 - readFlip(settings)));
        });
    // The indicator only shows the state.
    window.commands().add(kIdFlip0, [](int) {});
}

} // namespace tavrix::app
