// What the assignment dialog edits while it is open: one key's assignment (another key or a
// mouse function, a macro, a media function, a keyboard function, or its default) and the
// whole macro list with the actions of the selected macro, recording included.
//
// The dialog's widgets only show this state and hand their events to it, so every rule of the
// dialog runs (and is tested) without a window. Keystrokes arrive the way a keyboard hook
// delivers them, as a virtual-key code and a keystroke word, so `keyCodeFromKeystroke` decides
// what a key is on every platform; times arrive as a monotonic tick in milliseconds.
//
// The store is reached through `CompositeStore`, which the profile layer implements: the edit
// state itself holds only copies until Apply.
#pragma once

#include "keys/KeyAssignment.h"
#include "keys/KeyCode.h"
#include "macros/MacroRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class Prompts;
class SettingsStore;
class TextLookup;

// The dialog's way into the profile store; every call takes the store lock itself.
class CompositeStore {
public:
    virtual ~CompositeStore() = default;
    // The record of `row` in the profile being edited.
    virtual KeyAssignment readRecord(KeyRow row) const = 0;
    // Writes kind, tag and value of that record; its mark and reserved fields stay. The text a
    // launch or text-block record carried is released when the new kind carries none.
    virtual void writeRecord(KeyRow row, AssignmentKind kind, std::uint16_t tag,
                             std::uint32_t value) = 0;
    // A copy of the stored macro list (isNew cleared).
    virtual std::vector<MacroRecord> loadMacros() const = 0;
    // Whether `macro` may be deleted; asks the person when keys of the store play it.
    virtual bool macroDeleteCheck(const MacroRecord& macro) = 0;
    // Installs the edited list (stale key references cleared); false when nothing changed.
    virtual bool commitMacroList(const std::vector<MacroRecord>& edited) = 0;
    // Whether the keyboard has a place for the record of `row`; an assignment it cannot hold
    // would sit in the store and be lost at the next read from the keyboard.
    virtual bool keyboardHolds(KeyRow) const { return true; }
};

// Shown when an assignment is refused because the keyboard cannot hold it.
inline constexpr std::string_view kKeyNotHeldText = "EXTRA_KEY_NOT_HELD";

enum class CompositePage { SingleKey, Macro, Media, Function };

// The mouse functions of the single-key page, in list order.
inline constexpr std::array<KeyCode, 5> kCompositeMouseCodes = {0x171, 0x172, 0x173, 0x161, 0x162};
inline constexpr int kCompositeFunctionCount = 11;
inline constexpr int kMacroMaxPlayCount = 255;
// Delay of a recorded action when the measured delays are not kept.
inline constexpr std::uint32_t kRecordedDefaultDelayMs = 50;
// The delay granularity the keyboard stores.
inline constexpr std::uint32_t kMacroDelayStepMs = 10;

// What became of a keystroke or mouse event offered to the capture or the recording.
enum class InputUse {
    Pass,     // not ours: the event goes on to where it was going
    Swallow,  // taken away, nothing changed
    Captured, // taken away; it changed the edit (captured key or a recorded row)
};

class CompositeEdit {
public:
    CompositeEdit(CompositeStore& store, Prompts& prompts, const TextLookup& texts,
                  SettingsStore& settings);

    // ---- opening and closing
    // Loads the record of `row` and the macro list and shows the page of the record's kind. In
    // macro-only mode (the ninth G key) the edit kind is forced to PlayMacro.
    void open(KeyRow row, bool macroOnly);
    // Cancel or close: stops a recording and forgets every edit since the last Apply.
    void close();
    bool isOpen() const { return open_; }

    KeyRow row() const { return row_; }
    bool macroOnly() const { return macroOnly_; }
    const KeyAssignment& loadedRecord() const { return loaded_; }
    AssignmentKind editKind() const { return editKind_; }
    CompositePage page() const { return page_; }
    bool applyEnabled() const { return applyEnabled_; }

    // ---- pages
    static CompositePage pageOfKind(AssignmentKind kind);
    // The page buttons: the single-key page sets SingleKey unless the kind is SingleKey or
    // Default already; the others set PlayMacro, Media or FunctionKey. Enables Apply.
    void choosePage(CompositePage page);
    // Back to the key's default: the single-key page with an empty field.
    void clear();

    // ---- single-key page
    KeyCode capturedKey() const { return capturedKey_; }
    bool mouseRadio() const { return mouseRadio_; }
    int mouseItem() const { return mouseItem_; }
    void chooseKeyboardRadio();
    void chooseMouseRadio();
    void chooseMouseItem(int item);
    // A keystroke while the single-key page is shown: media keys and keys without a code pass,
    // everything else is swallowed; a fresh press (or any Print Screen message) is captured
    // while the keyboard radio is chosen, and the Win and App keys on press and release
    // whichever radio is chosen.
    InputUse captureKeystroke(std::uint32_t vk, std::uint32_t flags);

    // ---- media and function pages (-1: nothing chosen)
    int mediaItem() const { return mediaItem_; }
    int functionItem() const { return functionItem_; }
    void chooseMediaItem(int item);
    void chooseFunctionItem(int item);

    // ---- macro list
    const std::vector<MacroRecord>& macros() const { return macros_; }
    int selectedMacro() const { return selectedMacro_; }
    // Adds "MACRO_NEW_PREFIX" + the next free number; refused with MACRO_ERR_MAX at 100.
    bool addMacro();
    // Typing in the name field: renames the selected macro, or creates one when the list is
    // empty.
    void renameSelectedMacro(std::u16string_view name);
    // Deletes the selected macro when the store's check allows it.
    bool deleteSelectedMacro();
    // Saves the rows and play count into the macro selected so far, then loads `index`.
    void selectMacro(int index);
    int playCount() const { return playCount_; }
    // Clamped to 1..255; returns the value kept.
    int setPlayCount(int count);
    // The play-count field's text read as a decimal number and clamped; returns the value kept.
    int setPlayCountText(std::string_view text);
    bool recordDelays() const { return recordDelays_; }
    void setRecordDelays(bool on);

    // ---- action rows of the selected macro
    const std::vector<MacroAction>& rows() const { return rows_; }
    int selectedRow() const { return selectedRow_; }
    void selectRow(int row);
    bool deleteRow();
    // Asks MACRO_ACTION_CLEAR_CONFIRM first when there are rows; true when they were removed.
    bool clearRows();
    enum class Move { Top, Up, Down, Bottom };
    bool moveRow(Move move);
    void setRowKeyId(int row, KeyId id);
    void setRowRelease(int row, bool release);
    // A delay cell opens for typing: a running recording stops first, or the digits typed into
    // the cell would be recorded as keystrokes instead of reaching it.
    void beginDelayEdit();
    // The typed delay: stops a recording, shows MACRO_ACTION_ERR_DELAY_MAX above 40000 and
    // keeps whole steps of 10 ms. Returns the delay kept.
    std::uint32_t setRowDelayText(int row, std::string_view text);
    bool rowEditsAllowed() const { return selectedMacro_ >= 0; }

    // ---- recording
    bool recording() const { return recording_; }
    void startRecording(std::uint64_t tickMs);
    void stopRecording();
    // A keystroke while recording. Repeats of a key already down record nothing.
    InputUse recordKeystroke(std::uint32_t vk, std::uint32_t flags, std::uint64_t tickMs);
    // A mouse button (0 left, 1 right, 2 middle) going down or up; the mouse is never taken
    // away. Left-button events inside the record button are not recorded.
    InputUse recordMouseButton(int button, bool release, bool insideRecordButton,
                               std::uint64_t tickMs);

    // ---- Apply (OK runs Apply, then closes)
    struct ApplyResult {
        bool macrosChanged = false; // the commit cleared or set key records
        KeyAssignment written;      // kind, tag and value as stored
        // The keyboard cannot hold the assignment: the person was told (kKeyNotHeldText), the
        // record kept what it had and Apply stays enabled; the macro list was committed.
        bool refused = false;
    };
    ApplyResult apply();

private:
    void showPage(CompositePage page, bool initial);
    void loadSelectedMacro();
    void saveSelectedMacro();
    void recordAction(KeyCode key, bool release, std::uint32_t delayMs);
    void setCaptured(KeyCode code);
    std::uint32_t recordedDelay(std::uint64_t tickMs);
    std::u16string nextMacroName();

    CompositeStore& store_;
    Prompts& prompts_;
    const TextLookup& texts_;
    SettingsStore& settings_;

    bool open_ = false;
    KeyRow row_ = 0;
    bool macroOnly_ = false;
    KeyAssignment loaded_;
    AssignmentKind editKind_ = AssignmentKind::Default;
    CompositePage page_ = CompositePage::SingleKey;
    bool applyEnabled_ = false;
    bool macroPageSeen_ = false;

    KeyCode capturedKey_ = 0;
    bool mouseRadio_ = false;
    int mouseItem_ = -1;
    int mediaItem_ = -1;
    int functionItem_ = -1;

    std::vector<MacroRecord> macros_;
    int selectedMacro_ = -1;
    int newMacroCounter_ = 0;
    int playCount_ = 1;
    bool recordDelays_ = false;
    std::vector<MacroAction> rows_;
    int selectedRow_ = -1;

    bool recording_ = false;
    std::uint64_t lastTickMs_ = 0;
    std::set<KeyCode> keysDown_;
};

} // namespace tavrix
