// What the per-key colour and user-mode verbs (colours, usermode) share: the user-mode files of
// the profile they address, the keyboard when they send, and the names of the on-screen keys.
#pragma once

#include "cli/CliTexts.h"
#include "cli/Verb.h"
#include "cli/verbs/LightingSupport.h"
#include "lighting/KeyColourSlots.h"
#include "lighting/KeyColours.h"
#include "lighting/UserModeFiles.h"
#include "lighting/UserModes.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::cli {

// The on-screen keys have no outlines on the command line.
class NoOutlines final : public lighting::KeyOutlines {
public:
    void showOutline(int, lighting::Colour) override {}
    void clearOutlines() override {}
};

struct UserModeSession {
    int profile = -1;
    std::unique_ptr<CliTexts> texts;
    std::unique_ptr<lighting::UserModeFiles> files;
    // Only when the keyboard was opened:
    LightingSession lighting;
    NoOutlines outlines;
    std::unique_ptr<lighting::KeyColours> colours;
    std::unique_ptr<lighting::UserModes> modes;

    lighting::UserModeFile& file() { return files->file(profile); }
};

// Where the user-mode files are: the per-user data folder ($XDG_DATA_HOME/ZM402LX) and the
// template in the skin folder beside the program.
std::filesystem::path userModeDataFolder();
std::filesystem::path userModeSkinFolder();

// Opens the user-mode files of `profile`, or of the keyboard's active profile when none is
// given, and the keyboard when `sends` (or to learn the active profile). The first use makes
// the data folder with the template's copies, as the window's first start does. kExitOk, or
// the exit code after the message.
int openUserModes(VerbContext& context, std::optional<int> profile, bool sends,
                  UserModeSession& session);

// The command line's name of an on-screen key: the English key name of a key button ("Esc",
// "Left Ctrl"), "D1".."D6", "G1".."G9" or "Fn".
std::string onScreenKeyName(const lighting::OnScreenKey& key);
// The on-screen key named `name` (any case), or nothing.
const lighting::OnScreenKey* onScreenKeyFromName(std::string_view name);

// The exit code after a message for the results of the user-mode operations that are no
// keyboard's answer (a damaged file, a choice that could not be stored); nothing for any other
// result.
std::optional<int> userModeRefusal(VerbContext& context, UserModeSession& session, int result);
// The message and exit code for a file that exists but cannot be read as a user-mode file.
int damagedUserModeFile(VerbContext& context, const std::filesystem::path& path);

// A user-mode number 0..9 as typed, or nothing.
std::optional<int> parseUserModeNumber(std::string_view text);

} // namespace tavrix::cli
