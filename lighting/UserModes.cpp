/*
 * Keeps the current user mode of the shown profile in memory and moves its colours between the
 * profile's file, the per-key table and the keyboard. Loading goes one way: a damage check, then
 * the mode number and settings from the file, then every on-screen key into the table, then one
 * upload. Edits change the settings in memory first and then write them to the file. mode_ and
 * settings_ belong to the profile that was last loaded, so loadUserMode() has to run after the
 * shown profile changes and before any edit.
 */
#include "lighting/UserModes.h"

#include "device/DeviceConstants.h"

namespace tavrix::lighting {

UserModes::UserModes(UserModeFiles& files, KeyColours& colours)
    : files_(files), colours_(colours) {}

// Looked up on each call rather than kept, so a change of the shown profile is followed at once.
UserModeFile& UserModes::file() {
    return files_.file(colours_.shownProfile());
}

std::vector<std::string> UserModes::fillUserModeList() {
    std::vector<std::string> names;
    names.reserve(kUserModeCount);
    for (int n = 0; n < kUserModeCount; ++n)
        names.push_back(file().name(n));
    return names;
}

// Also clears the path of an earlier refusal, so damagedFile() speaks of the latest check only.
bool UserModes::refuseDamaged() {
    UserModeFile& f = file();
    if (f.state() == UserModeFileState::Damaged) {
        damagedFile_ = f.path();
        return true;
    }
    damagedFile_.clear();
    return false;
}

int UserModes::loadUserMode() {
    // Comes before anything is assigned, so a refusal leaves mode_, settings_ and the key table as
    // they were.
    if (refuseDamaged()) return kUserModeFileDamaged;
    UserModeFile& f = file();
    mode_ = f.presentMode();
    settings_ = f.settings(mode_);
    loadKeyEntries(mode_);
    return colours_.uploadKeyColours();
}

// mode_ and settings_ stay untouched: the controls go on showing the current mode while the table
// and the keyboard hold the colours of this one.
int UserModes::uploadUserMode(int mode) {
    if (mode < 0 || mode >= kUserModeCount) return device::kResultBadLength;
    if (refuseDamaged()) return kUserModeFileDamaged;
    loadKeyEntries(mode);
    return colours_.uploadKeyColours();
}

void UserModes::loadKeyEntries(int mode) {
    const int profile = colours_.shownProfile();
    UserModeFile& f = file();
    KeyColourTable& table = colours_.table();
    const auto keys = onScreenKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The nine macro keys share one entry. It is loaded like the others: left out, the
        // keyboard would light them black (or whatever the previous user mode left) until the
        // base colour changed, whatever the user mode says.
        const KeyEntry entry = f.keyEntry(mode, keys[i].slot);
        table.setColour(profile, keys[i].slot, entry.colour);
        // The flag is stored by the key's position i in onScreenKeys(), the colour by its slot;
        // the two indexes are not interchangeable.
        table.setFollowsBase(profile, i, entry.followsBase);
    }
}

// Answers from memory without reading the file, so it shows what the last load or edit left.
UserModeControls UserModes::showUserModeControls() const {
    return {mode_, settings_.baseColour, settings_.paintColour, settings_.tool};
}

bool UserModes::saveUserModeSettings() {
    return file().writeSettings(mode_, settings_);
}

int UserModes::chooseUserMode(int mode) {
    if (mode < 0 || mode >= kUserModeCount) return device::kResultBadLength;
    // A damaged file is neither overwritten with the choice nor loaded.
    if (refuseDamaged()) return kUserModeFileDamaged;
    // Stored before loading because loadUserMode() takes the mode number from the file; loading
    // first would bring back the old mode.
    if (!file().setPresentMode(mode)) return kUserModeNotStored;
    const int result = loadUserMode();
    // Runs whatever the upload returned, so the screen shows the chosen mode even when the
    // keyboard did not take it.
    colours_.showKeyColours();
    return result;
}

bool UserModes::rename(int mode, std::string_view name) {
    if (mode < 0 || mode >= kUserModeCount) return false;
    return file().setName(mode, name);
}

bool UserModes::setTool(UserModeTool tool) {
    settings_.tool = static_cast<int>(tool);
    return saveUserModeSettings();
}

bool UserModes::setPaintColour(Colour colour) {
    settings_.paintColour = colour;
    return saveUserModeSettings();
}

BaseColourChange UserModes::setBaseColour(Colour colour) {
    // A default result means unchanged, so choosing the same colour again costs no file write and
    // no upload.
    if (colour == settings_.baseColour) return {};
    settings_.baseColour = colour;
    saveUserModeSettings();
    return {true, colours_.recolourBaseKeys(colour, file(), mode_)};
}

PaintOutcome UserModes::paintKey(int id) {
    return colours_.paintKey(id, settings_, file(), mode_);
}

UserModes::Restore UserModes::restoreUserModeDefaults() {
    Restore outcome;
    outcome.copied = files_.copyTemplate(colours_.shownProfile());
    // Runs after a failed copy too, so memory and keyboard match whatever file is in place.
    // deviceResult is kUserModeFileDamaged if that file cannot be loaded.
    outcome.deviceResult = loadUserMode();
    return outcome;
}

} // namespace tavrix::lighting
