// The store's trips to and from the keyboard: reading the whole key and macro configuration
// into a profile file, and sending the store's key maps and macro list.
#pragma once

#include "base/AtomicFile.h"
#include "device/DeviceConstants.h"
#include "keys/KeyMap.h"
#include "profiles/ProfileContent.h"
#include "profiles/ProfileFile.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {

class Prompts;
class TextLookup;
struct ProfileStore;
namespace device {
class DeviceBridge;
}

// What the information block (command 3) tells the store: the active on-board profile
// (byte 10) and the size of the macro memory (byte 11 in units of 128 bytes).
struct KeyboardInfo {
    int activeProfile = -1;
    std::size_t macroCapacity = 0;
};

inline constexpr std::size_t kInfoActiveProfileByte = 10;
inline constexpr std::size_t kInfoMacroCapacityByte = 11;

// Reads the information block; nothing when the keyboard did not answer (`result`, when given,
// receives the device's result). An active profile byte outside 0..2 reads as -1 (unknown).
std::optional<KeyboardInfo> readKeyboardInfo(device::DeviceBridge& bridge,
                                             device::DeviceResult* result = nullptr);

// Reads the key maps of profiles 0..2 and the macro block and writes them to `path` as a
// profile file: tables 0..2 decoded against `defaults`, table 3 zero, no texts. 1 on success;
// 0 when `activeProfile` is not 0..3, a read fails, the macro block is malformed or the file
// cannot be written (an existing file at `path` then stays as it was).
int dumpKeyboardToFile(device::DeviceBridge& bridge, int activeProfile,
                       const DefaultMatrix& defaults, const std::string& path,
                       const TextLookup& texts, FileWriteSeam* seam = nullptr);

// The keyboard's configuration as profile content, read the way dumpKeyboardToFile reads it
// (the header refreshed for its macros, no texts); nullptr on the same failures.
std::unique_ptr<ProfileContent> readKeyboardContent(device::DeviceBridge& bridge, int activeProfile,
                                                    const DefaultMatrix& defaults,
                                                    const TextLookup& texts);

// Fills the store from the keyboard through the profile cache file: when `activeProfile` is
// known and the dump to `cachePath` succeeds, the store is loaded from what the file now holds;
// otherwise (or when that load fails) the store becomes the default store. A cache file that
// already holds exactly the dumped bytes is left as it is. Returns 1; `fromKeyboard`, when
// given, says whether the store (and the cache) now hold the keyboard's configuration. Clearing
// pending changes and redrawing the keys are the caller's.
int reloadFromKeyboard(ProfileStore& store, device::DeviceBridge& bridge, int activeProfile,
                       const DefaultMatrix& defaults, const std::string& cachePath,
                       const TextLookup& texts, bool* fromKeyboard = nullptr,
                       FileWriteSeam* seam = nullptr);

// What edits that wait for Apply can have changed: the key table of the profile they were made
// for (its texts with it) and the macro list, the two things Apply sends. Puts those of
// `edited` over `keyboard` (a configuration just read from the keyboard) and refreshes the
// header for the resulting macros and texts; everything else stays the keyboard's.
void keepEditsOver(ProfileContent& keyboard, const ProfileContent& edited, int editedProfile);

// Takes the send snapshot of the store (store lock, then snapshot lock) and sends the macro
// block and the key maps of the active profile (allProfiles false) or of profiles 0..2.
// Shows EXTRA_MACRO_TOO_LONG and sends nothing when the macros do not fit the keyboard's macro
// memory even without names; EXTRA_PROFILE_SPACE_TIGHT after the send when names were left
// out. 1 when the macro block and every key map were written, else 0.
// With allProfiles false only the map of `info.activeProfile` is written, so a caller sends one
// chosen profile by passing that profile there. `firstFailure`, when given, receives the result
// of the first device call that failed (the device's success code when none did, as when the
// macros did not fit).
int sendToKeyboard(ProfileStore& store, bool allProfiles, device::DeviceBridge& bridge,
                   const KeyboardInfo& info, const DefaultMatrix& defaults, Prompts& prompts,
                   const TextLookup& texts, device::DeviceResult* firstFailure = nullptr);

// What a restore from a backup file did, step by step.
struct RestoreOutcome {
    ProfileFileOutcome<void> validation; // validateProfileFile's outcome
    bool loaded = false;                 // the file loaded (into a copy, not yet the store)
    int sent = 0;                        // sendToKeyboard's result for the file's content
    device::DeviceResult firstFailure = device::kResultSuccess; // of the send, when it failed
    bool stored = false; // the store now holds the file (only once the keyboard took it all)
    int cacheSaved = 0;  // saveProfileCache's result (0 when no cache was asked for)
    bool succeeded() const { return validation && loaded && sent == 1; }
};

// Restores a backup as one step: checks the file (PROFILE_FORMAT_ERROR for a malformed header),
// and when it is not valid shows MAIN_PROMPT_INPORT and changes nothing. Otherwise loads it into
// a copy and sends all three profiles and the macros from that copy; only when the keyboard
// took all of it does the copy replace the store and, when `cachePath` names one, rewrite the
// profile cache. A send that fails leaves the store and the cache as they were (the keyboard
// may hold part of the file then: the caller reads it again). The store lock is held
// throughout, so no edit slips in between. Clearing pending changes is the caller's.
RestoreOutcome restoreFromBackup(ProfileStore& store, const std::string& path,
                                 const std::string* cachePath, device::DeviceBridge& bridge,
                                 const KeyboardInfo& info, const DefaultMatrix& defaults,
                                 Prompts& prompts, const TextLookup& texts,
                                 FileWriteSeam* seam = nullptr);

} // namespace tavrix
