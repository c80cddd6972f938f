// The user lighting modes of the shown profile: ten named per-key colourings kept in the
// profile's user-mode file, the current one with its tool, paint colour and base colour, and
// what the mode-20 controls of the lighting panel do with them.
//
// Every edit goes to the file at once; there is no save step. The keyboard receives a user
// mode's colours when it is loaded, when its base colour changes, and key by key as keys are
// painted. The windows show what showUserModeControls() and fillUserModeList() return.
#pragma once

#include "lighting/KeyColours.h"
#include "lighting/UserModeFile.h"
#include "lighting/UserModeFiles.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::lighting {

// What the mode-20 controls show.
struct UserModeControls {
    int position = 0; // the selected entry of the user-mode list
    Colour baseColour = 0;
    Colour paintColour = 0;
    int tool = 0; // 0 shows the paint tool chosen, any other value the base-colour tool
    bool operator==(const UserModeControls&) const = default;
};

// Results of loadUserMode, uploadUserMode and chooseUserMode that are no keyboard's answer:
// nothing was sent.
// The shown profile's file is there but cannot be read as a user-mode file (damagedFile()
// names it); its defaults must not replace the colours the keyboard holds.
inline constexpr int kUserModeFileDamaged = -1001;
// The chosen user mode could not be stored as the current one; sent, it would be undone by
// the next load.
inline constexpr int kUserModeNotStored = -1002;

struct BaseColourChange {
    bool changed = false; // false: the colour was the current one and nothing was written
    int deviceResult = 1;
};

class UserModes {
public:
    UserModes(UserModeFiles& files, KeyColours& colours);

    int currentMode() const { return mode_; }
    const UserModeSettings& settings() const { return settings_; }

    // The ten names of the shown profile's file, for list positions 0..9.
    std::vector<std::string> fillUserModeList();

    // Reads the shown profile's current user mode: its index, tool and colours, and the colour
    // and base flag of every on-screen key (the nine macro keys from their shared entry) into
    // the per-key table; then sends the profile's colours. Returns the upload's result, or
    // kUserModeFileDamaged with nothing read or sent (a missing file loads the defaults).
    int loadUserMode();

    // Sends the key colours of user mode `mode` (0..9) of the shown profile without making it
    // the current one: the per-key table holds them until the next load. Returns the upload's
    // result; kResultBadLength for a mode outside the list and kUserModeFileDamaged, with
    // nothing done.
    int uploadUserMode(int mode);

    // The file the last load, upload or choice refused as damaged; empty after one that was
    // not refused.
    const std::filesystem::path& damagedFile() const { return damagedFile_; }

    UserModeControls showUserModeControls() const;

    // Writes the tool and both colours of the current user mode.
    bool saveUserModeSettings();

    // The person chose list position `mode` (0..9): stored as the current one, loaded, sent
    // and shown on the keys. Returns the upload's result; kResultBadLength for a position
    // outside the list, kUserModeFileDamaged and kUserModeNotStored, with nothing sent.
    int chooseUserMode(int mode);

    // The name of user mode `mode` (0..9) becomes `name`; false when it could not be stored.
    bool rename(int mode, std::string_view name);

    // The tool pictures: 0 paint, 1 base colour.
    bool setTool(UserModeTool tool);
    // The paint-colour picker; nothing goes to the keyboard.
    bool setPaintColour(Colour colour);
    // The base-colour picker: a new colour is stored and every key following the base takes
    // it on the screen, in the file and on the keyboard; the current colour changes nothing.
    BaseColourChange setBaseColour(Colour colour);

    // A click on key `id` with the panel painting (see keyPaintingActive).
    PaintOutcome paintKey(int id);

    // The template over the shown profile's file, then the current mode and its colours are
    // loaded again (the caller refills the list and the controls). When the template could
    // not be copied the file is kept and reloaded as it is; the person has been told.
    struct Restore {
        bool copied = false;
        int deviceResult = 1; // the upload's
    };
    Restore restoreUserModeDefaults();

private:
    UserModeFile& file();
    // True (and damagedFile() set) when the shown profile's file must not be loaded.
    bool refuseDamaged();
    void loadKeyEntries(int mode);

    UserModeFiles& files_;
    KeyColours& colours_;
    int mode_ = 0;
    UserModeSettings settings_;
    std::filesystem::path damagedFile_;
};

} // namespace tavrix::lighting
