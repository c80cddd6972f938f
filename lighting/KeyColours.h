// Per-key colours of the user lighting mode: painting single keys, recolouring the keys that
// follow the base colour, sending a profile's colours to the keyboard, and showing them on the
// on-screen keys.
//
// The keyboard keeps 126 colour slots per profile (command 17, offset profile x 512 + slot x 3)
// and only ever receives them; they are never read back. Every write addresses the shown
// profile, which the bridge keeps. Device results are passed up but do not stop anything: the
// screen shows the user's colours whether or not the keyboard took them.
#pragma once

#include "lighting/Colour.h"
#include "lighting/KeyColourTable.h"
#include "lighting/LightingLayout.h"
#include "lighting/UserModeFile.h"

#include <array>

namespace tavrix::device {
class DeviceBridge;
}

namespace tavrix::lighting {

class ModeList;
struct LightingState;

// The on-screen keys' colour outlines, as the windows draw them.
class KeyOutlines {
public:
    virtual ~KeyOutlines() = default;
    // The key (a control id of onScreenKeys()) shows an outline in `colour`.
    virtual void showOutline(int id, Colour colour) = 0;
    // Every on-screen key loses its outline and is drawn unchecked.
    virtual void clearOutlines() = 0;
};

enum class PaintStatus {
    Painted,
    NotPaintable, // a macro key or a control that is no on-screen key: the click means
                  // something else
    NoTool,       // the user mode's tool is neither paint nor base colour: nothing painted
};

struct PaintOutcome {
    PaintStatus status = PaintStatus::NotPaintable;
    int deviceResult = 1; // the first failing result of the write's bracket, or 1
    bool stored = true;   // false: the key's entry could not be written to the user-mode file
};

// A click paints only while the lighting panel is on and its mode list shows the user mode
// chosen; when the keyboard does not list the user mode, no click paints, whatever mode the
// record holds.
bool keyPaintingActive(const LightingState& state, const ModeList& modes);

class KeyColours {
public:
    KeyColours(device::DeviceBridge& bridge, KeyOutlines& outlines);

    KeyColourTable& table() { return table_; }
    const KeyColourTable& table() const { return table_; }
    int shownProfile() const;

    // The shown profile's 126 slots in 7 writes of 18 slots (54 bytes) inside one access
    // bracket. Returns the first failing device result, or 1.
    int uploadKeyColours();

    // Every on-screen key shows its slot's colour of the shown profile.
    void showKeyColours();
    // Every on-screen key shows no colour and is unchecked.
    void clearKeyColours();

    // The click on key `id`: paints it by the user mode's tool (paint colour, no longer
    // following the base; or base colour, following it), shows it, sends its 3 bytes, keeps
    // the colour and writes its entry for `userMode` into `file`.
    PaintOutcome paintKey(int id, const UserModeSettings& settings, UserModeFile& file,
                          int userMode);

    // The base colour became `colour`: every on-screen key of the shown profile that follows
    // the base takes it (table, outline, one write of all their entries into `file`), then the
    // whole profile goes to the keyboard. Returns the upload's result.
    int recolourBaseKeys(Colour colour, UserModeFile& file, int userMode);

    // After a keyboard attach: for every profile p, a key follows the base exactly when its
    // colour in p equals `baseColours[p]` (the base colour the keyboard reports in p's record).
    // The flags of `loadedProfile` stay as they are: its user mode has just been read from its
    // file, flags included, and the keyboard's report (a colour this tool never writes) must
    // not override what the person chose there.
    void deriveBaseFlags(const std::array<Colour, kOnBoardProfiles>& baseColours,
                         int loadedProfile = -1);

private:
    device::DeviceBridge& bridge_;
    KeyOutlines& outlines_;
    KeyColourTable table_;
};

} // namespace tavrix::lighting
