#include "keys/widgets/KeyButtonsView.h"

#include "base/TextLookup.h"
#include "keys/KeyButtons.h"
#include "ui/IniFile.h"
#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/SkinControls.h"

#include <QDir>

namespace tavrix {

namespace {
constexpr const char* kBankTileKeys[2] = {"LOCK_AB0", "LOCK_AB1"};
} // namespace

KeyButtonsView::KeyButtonsView(Window window, const QString& skinFolder,
                               const QString& mainSkinFile, const TextLookup& texts)
    : window_(std::move(window)), texts_(texts),
      unmarkedPath_(QDir(skinFolder).filePath(QStringLiteral("main_color0.jpg"))),
      markedPath_(QDir(skinFolder).filePath(QStringLiteral("main_color1.jpg"))) {
    const CIniFile layout(mainSkinFile.toStdString());
    for (int b = 0; b < 2; ++b)
        bankTiles_[b] = layoutSplitButton(layout, kSkinButtonSection, "LOCK_AB",
                                          kSkinButtonSection2, kBankTileKeys[b]);
}

void KeyButtonsView::showAssignment(int buttonId, bool assigned, const std::string& tooltip) {
    CPngButton* b = window_.button(buttonId);
    if (!b) return;
    b->setChosen(assigned);
    b->setTooltip(QString::fromStdString(tooltip), true);
}

void KeyButtonsView::showMark(int buttonId, bool switchMode, bool marked) {
    CPngButton* b = window_.button(buttonId);
    if (!b) return;
    // A whole-window picture is a few megabytes: it is loaded the first time the switch mode
    // is used, not by every run of the program.
    if (switchMode && unmarked_.isNull())
        unmarked_ = QPixmap::fromImage(loadSkinImage(unmarkedPath_));
    // The marked picture is the chosen one: a lit dot on the key. The whole picture, not the
    // key's chosen face: the window cuts that out only when the key first shows it.
    if (switchMode && marked_.isNull()) marked_ = QPixmap::fromImage(loadSkinImage(markedPath_));
    b->setKeyDisplayImages(unmarked_, marked_, switchMode, marked);
}

void KeyButtonsView::showHighlighted(int buttonId, bool on) {
    CPngButton* b = window_.button(buttonId);
    if (!b) return;
    if (on) {
        if (highlighted_.count(buttonId)) return;
        const ButtonPictures usual = b->images();
        highlighted_[buttonId] = usual;
        b->setImages(usual.hover, usual.hover, usual.pressed, usual.disabled, usual.chosen);
        return;
    }
    const auto found = highlighted_.find(buttonId);
    if (found == highlighted_.end()) return;
    b->setImages(found->second);
    highlighted_.erase(found);
}

void KeyButtonsView::showSwitchMode(bool on) {
    if (CPngButton* b = window_.button(kSwitchButtonId))
        b->setText(QString::fromStdString(
            texts_.text(on ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT")));
}

void KeyButtonsView::showBank(int bank) {
    CPngButton* b = window_.button(kBankIndicatorId);
    if (!b) return;
    // The indicator already holds the whole sprite sheet; only the tile changes.
    const QPixmap sheet = b->images().normal;
    placeSplitButton(*b, bankTiles_[bank == 0 ? 0 : 1], sheet);
    b->update();
}

void KeyButtonsView::enableApply() {
    if (window_.enableApply) window_.enableApply();
}

void KeyButtonsView::runApply() {
    if (window_.runApply) window_.runApply();
}

} // namespace tavrix
