/*
 * Holds the state of the assignment dialog and carries out its rules on copies, so the store sees
 * assignment and macro changes only through `apply`. `open` fills the copies, and the page, row
 * and recording methods then change them and set `applyEnabled_`. `rows_` and `playCount_` are the
 * working copy of the selected macro: `saveSelectedMacro` must put them back into `macros_` before
 * the selection moves on or the list is committed. Keystrokes go either to the capture of a single
 * key or, while `recording_` is set, into new rows. `apply` commits the macro list first and then
 * turns `editKind_` and the chosen item into one record.
 */
#include "macros/CompositeEdit.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "base/Utf8.h"
#include "keys/KeyMap.h"
#include "keys/KeyTable.h"
#include "macros/MacroList.h"

#include <algorithm>
#include <string>

namespace tavrix {

namespace {

// In a Windows keystroke word, bit 30 tells that the key was down before the message and bit 31
// that it is going up. A first press has neither, an auto-repeat only bit 30, and a release both.
constexpr std::uint32_t kKeystrokeWasDown = 1u << 30;
constexpr std::uint32_t kKeystrokeRelease = 1u << 31;
constexpr KeyCode kPrintScreen = 0x137;
constexpr KeyCode kLeftWin = 0x15B;
constexpr KeyCode kRightWin = 0x15C;
constexpr KeyCode kApp = 0x15D;
// Keys whose press the system keeps to itself and delivers only as a release.
constexpr std::array<KeyCode, 4> kReleaseOnlyKeys = {0x054, 0x071, 0x072, kPrintScreen};
// The time put between the press made up for such a key and its release.
constexpr std::uint32_t kMadeUpPressDelayMs = 2;

// Both the capture and the recording ask this first and let such keys pass, so media keys keep
// working while the dialog listens.
bool isMediaKey(KeyCode code) {
    return std::any_of(MediaTable.begin(), MediaTable.end(),
                       [code](const MediaFunction& f) { return f.keyCode == code; });
}

bool isWinOrAppKey(KeyCode code) {
    return code == kLeftWin || code == kRightWin || code == kApp;
}

// A number as typed into a field: blanks and a sign may lead, reading stops at the first
// character that is no digit, no digits is 0. Saturates instead of overflowing.
long long leadingDecimal(std::string_view text) {
    // Examples: " -12x" gives -12, "+7" gives 7, and "abc" or an empty text gives 0.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    // The limit is applied after each digit, so the product never exceeds 10'000'000'009 and
    // cannot overflow however long the text is.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min(value * 10 + (text[at] - '0'), 1'000'000'000LL);
    return negative ? -value : value;
}

} // namespace

// All four are kept as references and must outlive this object.
CompositeEdit::CompositeEdit(CompositeStore& store, Prompts& prompts, const TextLookup& texts,
                             SettingsStore& settings)
    : store_(store), prompts_(prompts), texts_(texts), settings_(settings) {}

// Every kind without a page of its own, Default and the launch kinds included, is shown on the
// single-key page.
CompositePage CompositeEdit::pageOfKind(AssignmentKind kind) {
    switch (kind) {
    case AssignmentKind::PlayMacro:
        return CompositePage::Macro;
    case AssignmentKind::Media:
        return CompositePage::Media;
    case AssignmentKind::FunctionKey:
        return CompositePage::Function;
    default:
        return CompositePage::SingleKey;
    }
}

// ---- opening and closing

void CompositeEdit::open(KeyRow row, bool macroOnly) {
    // Every field an earlier opening may have left behind is reset here, because one object can be
    // opened again and again. The page is shown last: `showPage` needs `macros_`, `loaded_` and
    // `editKind_` in place to preselect the right item.
    open_ = true;
    row_ = row;
    macroOnly_ = macroOnly;
    playCount_ = 1;
    recordDelays_ = recordDelaysPreference(settings_, texts_) == 1;
    recording_ = false;
    keysDown_.clear();
    macros_ = store_.loadMacros();
    for (MacroRecord& macro : macros_)
        macro.isNew = 0;
    // Stays -1 unless the macro page is shown. While it is -1 `saveSelectedMacro` does nothing, so
    // an Apply from another page leaves the loaded macros as they were.
    selectedMacro_ = -1;
    newMacroCounter_ = 0;
    rows_.clear();
    selectedRow_ = -1;
    capturedKey_ = 0;
    mouseRadio_ = false;
    mouseItem_ = -1;
    mediaItem_ = -1;
    functionItem_ = -1;

    loaded_ = store_.readRecord(row);
    editKind_ = macroOnly ? AssignmentKind::PlayMacro : loaded_.kind;
    showPage(pageOfKind(editKind_), true);
    applyEnabled_ = false;
}

void CompositeEdit::close() {
    stopRecording();
    macros_.clear();
    rows_.clear();
    selectedMacro_ = -1;
    selectedRow_ = -1;
    applyEnabled_ = false;
    open_ = false;
}

// ---- pages

void CompositeEdit::showPage(CompositePage page, bool initial) {
    // `initial` is true only when called from `open`, and then the page's choice is taken from the
    // loaded record. Later page changes keep what was chosen on each page before, so a person can
    // switch back and forth without losing it.
    page_ = page;
    switch (page) {
    case CompositePage::Macro:
        if (initial) {
            // Only a macro record's value is a macro id; any other kind starts on the first.
            int index = macros_.empty() ? -1 : 0;
            // The id is compared with the low 16 bits of the value, and a value of 0 matches no
            // macro. A record whose macro is no longer in the list shows the first one.
            if (loaded_.kind == AssignmentKind::PlayMacro)
                for (std::size_t i = 0; i < macros_.size(); ++i)
                    if (macros_[i].id == (loaded_.value & 0xFFFF) && loaded_.value != 0)
                        index = static_cast<int>(i);
            selectedMacro_ = index;
            loadSelectedMacro();
        } else if (selectedMacro_ < 0 && !macros_.empty()) {
            selectedMacro_ = 0;
            loadSelectedMacro();
        }
        break;
    case CompositePage::Media:
        stopRecording();
        // A value past the end of the table leaves the item at -1, and `apply` then writes the
        // loaded record's kind, tag and value back instead of a made-up choice.
        if (initial && loaded_.kind == AssignmentKind::Media && loaded_.value < MediaTable.size())
            mediaItem_ = static_cast<int>(loaded_.value);
        break;
    case CompositePage::Function:
        stopRecording();
        if (initial && loaded_.kind == AssignmentKind::FunctionKey &&
            loaded_.value < static_cast<std::uint32_t>(kCompositeFunctionCount))
            functionItem_ = static_cast<int>(loaded_.value);
        break;
    case CompositePage::SingleKey:
        stopRecording();
        if (initial) {
            // Only a single-key record's value is a key; a launch record's is a text offset.
            const bool single = loaded_.kind == AssignmentKind::SingleKey;
            capturedKey_ = single ? static_cast<KeyCode>(loaded_.value & 0xFFFF) : 0;
            mouseRadio_ = false;
            // A mouse function is an ordinary key code in the record, so the list is searched to
            // decide which radio to set. A value of 0x172 gives item 1 with the mouse radio on and
            // the key field empty.
            for (std::size_t i = 0; single && i < kCompositeMouseCodes.size(); ++i)
                if (loaded_.value == kCompositeMouseCodes[i]) {
                    mouseRadio_ = true;
                    mouseItem_ = static_cast<int>(i);
                    capturedKey_ = 0;
                }
        }
        break;
    }
}

void CompositeEdit::choosePage(CompositePage page) {
    if (macroOnly_ && page != CompositePage::Macro) return;
    switch (page) {
    case CompositePage::SingleKey:
        // A key at its default stays so when the page is merely opened; capturing a key or
        // choosing a radio or mouse item is what turns it into SingleKey.
        if (editKind_ != AssignmentKind::SingleKey && editKind_ != AssignmentKind::Default)
            editKind_ = AssignmentKind::SingleKey;
        break;
    case CompositePage::Macro:
        editKind_ = AssignmentKind::PlayMacro;
        break;
    case CompositePage::Media:
        editKind_ = AssignmentKind::Media;
        break;
    case CompositePage::Function:
        editKind_ = AssignmentKind::FunctionKey;
        break;
    }
    showPage(page, false);
    applyEnabled_ = true;
}

void CompositeEdit::clear() {
    if (macroOnly_) return;
    // Going through `choosePage` turns any other kind into SingleKey first, so the branch below
    // runs for all of them. It is skipped only when the kind is Default already.
    choosePage(CompositePage::SingleKey);
    if (editKind_ == AssignmentKind::SingleKey) {
        capturedKey_ = 0;
        editKind_ = AssignmentKind::Default;
        mouseRadio_ = false;
    }
}

// ---- single-key page

void CompositeEdit::chooseKeyboardRadio() {
    mouseRadio_ = false;
    editKind_ = AssignmentKind::SingleKey;
    applyEnabled_ = true;
}

void CompositeEdit::chooseMouseRadio() {
    mouseRadio_ = true;
    // The mouse radio always comes with a valid item; an earlier choice is kept.
    if (mouseItem_ < 0) mouseItem_ = 0;
    editKind_ = AssignmentKind::SingleKey;
    applyEnabled_ = true;
}

void CompositeEdit::chooseMouseItem(int item) {
    if (item < 0 || item >= static_cast<int>(kCompositeMouseCodes.size())) return;
    mouseItem_ = item;
    mouseRadio_ = true;
    editKind_ = AssignmentKind::SingleKey;
    applyEnabled_ = true;
}

void CompositeEdit::setCaptured(KeyCode code) {
    capturedKey_ = code;
    editKind_ = AssignmentKind::SingleKey;
    applyEnabled_ = true;
}

InputUse CompositeEdit::captureKeystroke(std::uint32_t vk, std::uint32_t flags) {
    const KeyCode code = keyCodeFromKeystroke(vk, flags);
    if (code == 0 || isMediaKey(code)) return InputUse::Pass;
    // Tested before the radio and the press flags, so these keys are taken on either message,
    // whichever radio is set.
    if (isWinOrAppKey(code)) {
        setCaptured(code);
        return InputUse::Captured;
    }
    const bool freshPress = (flags & (kKeystrokeRelease | kKeystrokeWasDown)) == 0;
    // Print Screen is let through without a fresh press because the system delivers only its
    // release.
    if (!mouseRadio_ && (freshPress || code == kPrintScreen)) {
        setCaptured(code);
        return InputUse::Captured;
    }
    // Repeats, releases and keys typed while the mouse radio is set end here, so they don't act on
    // the dialog or the system behind it.
    return InputUse::Swallow;
}

// ---- media and function pages

void CompositeEdit::chooseMediaItem(int item) {
    if (item < 0 || item >= static_cast<int>(MediaTable.size())) return;
    mediaItem_ = item;
    editKind_ = AssignmentKind::Media;
    applyEnabled_ = true;
}

void CompositeEdit::chooseFunctionItem(int item) {
    if (item < 0 || item >= kCompositeFunctionCount) return;
    functionItem_ = item;
    editKind_ = AssignmentKind::FunctionKey;
    applyEnabled_ = true;
}

// ---- macro list

std::u16string CompositeEdit::nextMacroName() {
    // The counter only moves forward while there are macros: after adding numbers 1 to 3 and
    // deleting 3, the next is 4. On a fresh opening with 1 and 2 in the list, both are tried and
    // skipped, giving 3.
    if (macros_.empty()) newMacroCounter_ = 0;
    const std::u16string prefix = utf16FromUtf8(texts_.text("MACRO_NEW_PREFIX"));
    for (;;) {
        const std::u16string name = prefix + utf16FromUtf8(std::to_string(++newMacroCounter_));
        const bool taken = std::any_of(macros_.begin(), macros_.end(),
                                       [&](const MacroRecord& m) { return macroName(m) == name; });
        if (!taken) return name;
    }
}

bool CompositeEdit::addMacro() {
    if (recording_ || !canAddMacro(macros_.size(), prompts_, texts_)) return false;
    // The rows on screen belong to the macro selected so far and must be stored before the new
    // macro's rows replace them.
    saveSelectedMacro();
    const MacroRecord macro = createMacro(nextMacroName(), macros_);
    macros_.push_back(macro);
    selectedMacro_ = static_cast<int>(macros_.size()) - 1;
    loadSelectedMacro();
    applyEnabled_ = true;
    return true;
}

void CompositeEdit::renameSelectedMacro(std::u16string_view name) {
    if (recording_) return;
    if (macros_.empty()) {
        macros_.push_back(createMacro(name, macros_));
        selectedMacro_ = 0;
        loadSelectedMacro();
    } else if (selectedMacro_ >= 0) {
        setMacroName(macros_[selectedMacro_], name);
    } else {
        return;
    }
    applyEnabled_ = true;
}

bool CompositeEdit::deleteSelectedMacro() {
    if (recording_ || selectedMacro_ < 0) return false;
    if (!store_.macroDeleteCheck(macros_[selectedMacro_])) return false;
    macros_.erase(macros_.begin() + selectedMacro_);
    // The selection moves to the macro before the deleted one. Deleting index 2 selects 1;
    // deleting index 0 selects the macro that moved up into its place, or -1 when the list is now
    // empty.
    selectedMacro_ = macros_.empty() ? -1 : std::max(0, selectedMacro_ - 1);
    // Loads without saving first: `rows_` still holds the deleted macro's actions, and a save
    // would write them over the newly selected one.
    loadSelectedMacro();
    applyEnabled_ = true;
    return true;
}

void CompositeEdit::selectMacro(int index) {
    // The selection is fixed during a recording, since recorded actions go into `rows_`, which
    // belongs to the selected macro.
    if (recording_ || index == selectedMacro_) return;
    if (index < 0 || index >= static_cast<int>(macros_.size())) return;
    saveSelectedMacro();
    selectedMacro_ = index;
    loadSelectedMacro();
}

void CompositeEdit::loadSelectedMacro() {
    rows_.clear();
    selectedRow_ = -1;
    if (selectedMacro_ < 0) return;
    const MacroRecord& macro = macros_[selectedMacro_];
    // Only the first `actionCount` entries of the fixed array are in use; the rest never become
    // rows.
    rows_.assign(macro.actions.begin(), macro.actions.begin() + macro.actionCount);
    // A stored count of 0 is shown as 1.
    playCount_ = std::clamp<int>(macro.cycles, 1, kMacroMaxPlayCount);
}

void CompositeEdit::saveSelectedMacro() {
    if (selectedMacro_ < 0) return;
    MacroRecord& macro = macros_[selectedMacro_];
    // Emptied first, so that a macro which lost rows keeps no old actions behind its new count.
    macro.actions.fill(MacroAction{});
    std::copy(rows_.begin(), rows_.end(), macro.actions.begin());
    macro.actionCount = static_cast<std::uint16_t>(rows_.size());
    // Fits in eight bits because `playCount_` is kept within 1 to 255 wherever it is set.
    macro.cycles = static_cast<std::uint8_t>(playCount_);
}

int CompositeEdit::setPlayCount(int count) {
    playCount_ = std::clamp(count, 1, kMacroMaxPlayCount);
    applyEnabled_ = true;
    return playCount_;
}

int CompositeEdit::setPlayCountText(std::string_view text) {
    // The text's number is first limited to 0..256 and `setPlayCount` then brings it into 1..255:
    // "300" becomes 256 and then 255, an empty field 0 and then 1.
    return setPlayCount(
        static_cast<int>(std::clamp<long long>(leadingDecimal(text), 0, kMacroMaxPlayCount + 1)));
}

void CompositeEdit::setRecordDelays(bool on) {
    recordDelays_ = setRecordDelaysPreference(settings_, texts_, on ? 1 : 0) == 1;
}

// ---- action rows

void CompositeEdit::selectRow(int row) {
    // A row outside the list means no selection, and recorded actions are then added at the end.
    selectedRow_ = (row >= 0 && row < static_cast<int>(rows_.size())) ? row : -1;
}

bool CompositeEdit::deleteRow() {
    if (selectedRow_ < 0) return false;
    rows_.erase(rows_.begin() + selectedRow_);
    // The row that moved up takes the selection. After deleting the last of three rows, index 2
    // becomes 1; after deleting the only row it becomes -1.
    selectedRow_ = std::min(selectedRow_, static_cast<int>(rows_.size()) - 1);
    applyEnabled_ = true;
    return true;
}

bool CompositeEdit::clearRows() {
    if (rows_.empty()) return false;
    if (!prompts_.ask(texts_.text("MACRO_ACTION_CLEAR_CONFIRM"))) return false;
    rows_.clear();
    selectedRow_ = -1;
    applyEnabled_ = true;
    return true;
}

bool CompositeEdit::moveRow(Move move) {
    if (selectedRow_ < 0) return false;
    const int last = static_cast<int>(rows_.size()) - 1;
    int target = selectedRow_;
    switch (move) {
    case Move::Top:
        target = 0;
        break;
    case Move::Up:
        target = std::max(0, selectedRow_ - 1);
        break;
    case Move::Down:
        target = std::min(last, selectedRow_ + 1);
        break;
    case Move::Bottom:
        target = last;
        break;
    }
    if (target == selectedRow_) return false;
    const MacroAction moved = rows_[selectedRow_];
    // `target` is the row's final index, which is also the right place to insert once the row is
    // taken out. Moving A of A, B, C to the bottom leaves B, C, and inserting at 2, the end, gives
    // B, C, A. The delay travels with its row.
    rows_.erase(rows_.begin() + selectedRow_);
    rows_.insert(rows_.begin() + target, moved);
    selectedRow_ = target;
    applyEnabled_ = true;
    return true;
}

void CompositeEdit::setRowKeyId(int row, KeyId id) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const KeyCode code = keyCodeFromKeyId(id);
    // An id without a key code leaves the row as it was.
    if (code == 0) return;
    rows_[row].key = code;
    applyEnabled_ = true;
}

void CompositeEdit::setRowRelease(int row, bool release) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_[row].release = release ? 1 : 0;
    applyEnabled_ = true;
}

void CompositeEdit::beginDelayEdit() {
    stopRecording();
}

std::uint32_t CompositeEdit::setRowDelayText(int row, std::string_view text) {
    stopRecording();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
    std::uint32_t delay = typedMacroDelay(text, prompts_, texts_);
    // Rounds down to a whole step: 57 becomes 50, and 9 becomes 0.
    delay -= delay % kMacroDelayStepMs;
    rows_[row].delayMs = delay;
    applyEnabled_ = true;
    return delay;
}

// ---- recording

void CompositeEdit::startRecording(std::uint64_t tickMs) {
    // Without a selected macro the recorded rows would belong to nothing and could not be saved.
    if (selectedMacro_ < 0) return;
    recording_ = true;
    lastTickMs_ = tickMs;
    keysDown_.clear();
}

void CompositeEdit::stopRecording() {
    recording_ = false;
    keysDown_.clear();
}

std::uint32_t CompositeEdit::recordedDelay(std::uint64_t tickMs) {
    // A tick earlier than the last one counts as no wait; the unsigned subtraction would otherwise
    // wrap to a huge delay.
    const std::uint64_t measured = tickMs >= lastTickMs_ ? tickMs - lastTickMs_ : 0;
    // Updated even when measured delays are not kept, so turning them on during a recording
    // measures from the last action, not from the start.
    lastTickMs_ = tickMs;
    if (!recordDelays_) return kRecordedDefaultDelayMs;
    // A longer pause than a typed delay may hold would wrap on the keyboard to almost nothing.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(measured, kMacroMaxTypedDelayMs));
}

void CompositeEdit::recordAction(KeyCode key, bool release, std::uint32_t delayMs) {
    // Actions beyond the limit are dropped, which bounds what `saveSelectedMacro` later copies
    // into the macro's fixed array.
    if (rows_.size() >= kMacroMaxActions) return;
    const std::size_t at =
        selectedRow_ >= 0 ? static_cast<std::size_t>(selectedRow_) + 1 : rows_.size();
    MacroAction action{0, key, static_cast<std::uint16_t>(release ? 1 : 0)};
    // A delay is waited after the action it belongs to: the wait just measured goes to the row
    // before the new one, which takes over that row's old wait.
    if (at > 0) {
        // Example: X waits 100 and is selected, and a new action N comes 40 ms after the last one.
        // X now waits 40 and N waits 100, so the pause before the row after them stays as it was.
        // The first action of an empty macro has no row before it, and its measured wait is
        // dropped.
        action.delayMs = rows_[at - 1].delayMs;
        rows_[at - 1].delayMs = delayMs;
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), action);
    // The new row becomes the selected one, so the next action lands after it and a recording
    // begun in the middle of a macro stays in order.
    selectedRow_ = static_cast<int>(at);
    applyEnabled_ = true;
}

InputUse CompositeEdit::recordKeystroke(std::uint32_t vk, std::uint32_t flags,
                                        std::uint64_t tickMs) {
    if (!recording_) return InputUse::Pass;
    const KeyCode code = keyCodeFromKeystroke(vk, flags);
    if (code == 0 || isMediaKey(code)) return InputUse::Pass;
    const bool release = (flags & kKeystrokeRelease) != 0;
    // `keysDown_` catches a second press of a held key even when its keystroke word doesn't mark
    // it as a repeat.
    if (!release && ((flags & kKeystrokeWasDown) != 0 || keysDown_.count(code) != 0))
        return InputUse::Swallow;
    // Example with measured delays: the last row waits 0 and the release arrives 300 ms later. The
    // first call makes that row wait 300 and adds the press with 0; the second sets the press to 2
    // and adds the release with 0. `recordedDelay` is called only once, since both rows come from
    // one event.
    if (release && !keysDown_.count(code) &&
        std::find(kReleaseOnlyKeys.begin(), kReleaseOnlyKeys.end(), code) !=
            kReleaseOnlyKeys.end()) {
        recordAction(code, false, recordedDelay(tickMs));
        recordAction(code, true, recordDelays_ ? kMadeUpPressDelayMs : kRecordedDefaultDelayMs);
        return InputUse::Captured;
    }
    recordAction(code, release, recordedDelay(tickMs));
    if (release)
        keysDown_.erase(code);
    else
        keysDown_.insert(code);
    return InputUse::Captured;
}

InputUse CompositeEdit::recordMouseButton(int button, bool release, bool insideRecordButton,
                                          std::uint64_t tickMs) {
    if (!recording_ || button < 0 || button > 2) return InputUse::Pass;
    // Clicks on the record button operate the recording itself and would otherwise end up as rows
    // of the macro.
    if (button == 0 && insideRecordButton) return InputUse::Pass;
    // Buttons 0, 1 and 2 become 0x171, 0x172 and 0x173, the first three codes of
    // `kCompositeMouseCodes`.
    recordAction(static_cast<KeyCode>(0x171 + button), release, recordedDelay(tickMs));
    return InputUse::Captured;
}

// ---- Apply

CompositeEdit::ApplyResult CompositeEdit::apply() {
    ApplyResult result;
    stopRecording();
    // Must come before the commit, as the latest rows and play count are still only in the working
    // copy.
    saveSelectedMacro();
    // The list is committed before the assignment is checked, so macro edits are kept even when
    // the assignment is refused below.
    result.macrosChanged = store_.commitMacroList(macros_);
    // The list is the store's now; a second Apply must not take these macros for new ones and
    // clear the keys that play them.
    for (MacroRecord& macro : macros_)
        macro.isNew = 0;

    AssignmentKind kind = editKind_;
    // Starts from the loaded value, so a kind the switch doesn't handle, such as a launch record
    // left untouched, keeps its text offset.
    std::uint32_t value = loaded_.value;
    std::uint16_t tag = 0;
    bool tagSet = false;
    switch (kind) {
    case AssignmentKind::SingleKey:
        if (mouseRadio_) {
            value = kCompositeMouseCodes[std::clamp(mouseItem_, 0, 4)];
        } else {
            value = capturedKey_;
            // An empty field, or a key assigned to itself, is stored as the default rather than as
            // an assignment.
            if (capturedKey_ == 0 || keyRowFromCode(capturedKey_) == row_)
                kind = AssignmentKind::Default;
        }
        break;
    case AssignmentKind::PlayMacro:
        if (selectedMacro_ >= 0) {
            value = macros_[selectedMacro_].id;
            // For a macro the record's tag carries the play count; the id goes into the value.
            tag = static_cast<std::uint16_t>(playCount_);
            tagSet = true;
        } else {
            kind = AssignmentKind::Default;
        }
        break;
    case AssignmentKind::Media:
    case AssignmentKind::FunctionKey: {
        const int item = kind == AssignmentKind::Media ? mediaItem_ : functionItem_;
        if (item >= 0) {
            value = static_cast<std::uint32_t>(item);
        } else {
            // The page was opened but nothing chosen on it: the key keeps what it had.
            kind = loaded_.kind;
            tag = loaded_.tag;
            tagSet = true;
        }
        break;
    }
    default:
        break;
    }
    // A key at its default carries no value (the value of a record cleared from a key would
    // otherwise stay behind in it).
    if (kind == AssignmentKind::Default) value = 0;
    // Applies only where no case above set the tag; rows that are macro key slots then get their
    // own tag and all others 0.
    if (!tagSet) tag = isMacroKeySlotRow(row_) ? macroKeyTag(row_) : 0;

    // Returning a key to its default is always possible; anything else needs a place on the
    // keyboard, or it would be kept here only to vanish at the next attach.
    if (kind != AssignmentKind::Default && !store_.keyboardHolds(row_)) {
        prompts_.message(texts_.text(kKeyNotHeldText));
        result.refused = true;
        result.written = loaded_;
        // Returns before `applyEnabled_` is turned off and before `loaded_` changes, so the person
        // can pick something else and apply again.
        return result;
    }
    store_.writeRecord(row_, kind, tag, value);
    // The copy follows the store, so a second Apply in the same opening starts from what was just
    // written.
    loaded_.kind = kind;
    loaded_.tag = tag;
    loaded_.value = value;
    result.written = loaded_;
    applyEnabled_ = false;
    return result;
}

} // namespace tavrix
