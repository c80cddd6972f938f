// Puts per-key colours and user modes into the main window: painting a clicked key, the
// on-screen keys' colour outlines, the user-mode list (1198, editable: typing renames), the
// paint and base colour pickers (1160, 1162) and the two tool pictures (1164, 1165).
//
// The lighting model's user-mode code runs on the device worker only, in order with the
// panel's own changes, so the window never waits for the keyboard; what it shows comes back
// to the window's thread as queued calls.
#pragma once

#include "lighting/KeyColours.h"
#include "lighting/UserModeFiles.h"
#include "lighting/UserModes.h"

#include <QObject>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavrix {
class CPngButton;
class Prompts;
class TextLookup;
namespace lighting {
class LightingPanel;
}
} // namespace tavrix

namespace tavrix::app {

class CTavrixDlg;
class DeviceSide;

// At start, before anything else makes the per-user folder (the first start is known by its
// absence): the template's copies for the three profiles.
void initUserModeFolder(const std::filesystem::path& dataFolder,
                        const std::filesystem::path& skinFolder, Prompts& prompts,
                        const TextLookup& texts);

class UserColourWiring final : public QObject, private lighting::KeyOutlines {
    Q_OBJECT
public:
    // A child of the window. `prompts` and `texts` live as long as the window.
    UserColourWiring(CTavrixDlg& window, DeviceSide& side, lighting::LightingPanel& panel,
                     std::filesystem::path dataFolder, std::filesystem::path skinFolder,
                     Prompts& prompts, const TextLookup& texts);
    ~UserColourWiring() override;

    // A click on an on-screen key with the panel on.
    void keyClicked(int id);

private:
    // lighting::KeyOutlines, called on the device worker: the drawing is queued to the window.
    void showOutline(int id, lighting::Colour colour) override;
    void clearOutlines() override;

    CPngButton* keyOf(int id) const;
    void drawOutline(int id, lighting::Colour colour);
    void drawNoOutlines();
    // Device worker: the list and the controls, handed to the window's thread.
    void publishControls();
    void showControls(const std::vector<std::string>& names, lighting::UserModeControls controls);
    void showTool(int tool);
    void reload();
    // Device worker: after a load, upload or choice; a refused damaged file is told in the
    // window, naming it (one box for all such refusals).
    void tellIfDamaged(int result);

    CTavrixDlg& window_;
    DeviceSide& side_;
    const TextLookup& texts_;
    lighting::UserModeFiles files_;
    lighting::KeyColours colours_;
    lighting::UserModes modes_;
    int shownProfile_ = 0; // window thread: the profile whose user modes the controls show
    // Device worker: the profile whose user mode was last loaded into the keyboard; -1 none.
    int loadedProfile_ = -1;
    int position_ = 0;     // window thread: the user mode the list shows
    bool filling_ = false; // window thread: the list is being filled, its signals mean nothing
};

} // namespace tavrix::app
