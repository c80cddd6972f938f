// The main window's on-screen keys as key selection sees them: the window's image buttons
// with their assigned marks (the chosen picture), tooltips, switch-mode pictures, the
// highlight of a key whose dialog is open, the bank indicator and the switch caption.
#pragma once

#include "keys/KeySelection.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/CPngButton.h"

#include <QPixmap>
#include <QString>
#include <functional>
#include <map>

namespace tavrix {

class TextLookup;

class KeyButtonsView final : public KeyButtonDisplay {
public:
    struct Window {
        // The window's button with this id; null when there is none.
        std::function<CPngButton*(int id)> button;
        std::function<void()> enableApply;
        std::function<void()> runApply;
    };
    // The unmarked keys' picture is the skin folder's main_color0.jpg, the marked keys'
    // main_color1.jpg; the bank indicator's
    // two tiles are the layout file's LOCK_AB0 / LOCK_AB1 on the sprite sheet it shows.
    KeyButtonsView(Window window, const QString& skinFolder, const QString& mainSkinFile,
                   const TextLookup& texts);

    void showAssignment(int buttonId, bool assigned, const std::string& tooltip) override;
    void showMark(int buttonId, bool switchMode, bool marked) override;
    void showHighlighted(int buttonId, bool on) override;
    void showSwitchMode(bool on) override;
    void showBank(int bank) override;
    void enableApply() override;
    void runApply() override;

private:
    Window window_;
    const TextLookup& texts_;
    QString unmarkedPath_;
    QPixmap unmarked_; // loaded on first use
    QString markedPath_;
    QPixmap marked_; // loaded on first use
    SplitButtonLayout bankTiles_[2];
    // The usual pictures of a highlighted key, given back when its dialog closes.
    std::map<int, ButtonPictures> highlighted_;
};

} // namespace tavrix
