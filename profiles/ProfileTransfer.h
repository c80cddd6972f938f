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
// already holds exactly the dumped bytes is left as it is. Returns 1. Clearing pending changes
// and redrawing the keys are the caller's.
int reloadFromKeyboard(ProfileStore& store, device::DeviceBridge& bridge, int activeProfile,
                       const DefaultMatrix& defaults, const std::string& cachePath,
                       const TextLookup& texts);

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
    bool loaded = false;                 // the store now holds the file
    int cacheSaved = 0; // saveProfileCache's result (0 when no cache was asked for)
    int sent = 0;       // sendToKeyboard's result
    bool succeeded() const { return validation && loaded && sent == 1; }
};

// Restores a backup: checks the file (PROFILE_FORMAT_ERROR for a malformed header), and when
// it is not valid shows MAIN_PROMPT_INPORT and changes nothing. Otherwise, under the store
// lock, loads it (the store is replaced only when the whole file loaded), rewrites the profile
// cache when `cachePath` names one, and sends all three profiles. Clearing the main window's
// pending changes is the caller's.
RestoreOutcome restoreFromBackup(ProfileStore& store, const std::string& path,
                                 const std::string* cachePath, device::DeviceBridge& bridge,
                                 const KeyboardInfo& info, const DefaultMatrix& defaults,
                                 Prompts& prompts, const TextLookup& texts);

} // namespace tavrix
