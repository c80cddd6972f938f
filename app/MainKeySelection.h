// Key selection on the main window: the key, G, D and Fn buttons, the switch button and
// "restore defaults", wired to the window's dispatch and to the store.
#pragma once

#include "app/CTavrixDlg.h"
#include "keys/KeyClickTargets.h"
#include "keys/KeySelection.h"
#include "keys/widgets/KeyButtonsView.h"
#include "profiles/StoreKeyRecords.h"

#include <functional>

namespace tavrix {
class Prompts;
class TextLookup;
struct ProfileStore;
} // namespace tavrix

namespace tavrix::app {

class MainKeySelection {
public:
    // `markPending` records an edit (it enables Apply); the window's thread only.
    MainKeySelection(CTavrixDlg& window, ProfileStore& store, KeyClickTargets& targets,
                     Prompts& prompts, const TextLookup& texts, std::function<void()> markPending);
    ~MainKeySelection();
    MainKeySelection(const MainKeySelection&) = delete;
    MainKeySelection& operator=(const MainKeySelection&) = delete;

    // Rows for every on-screen key, the switch button 1144 and "restore defaults" 1138.
    void addCommands(CommandTable& commands);

    KeySelection& selection() { return selection_; }
    // The keys follow the active profile `profile` (0..2; anything else: none known, and the
    // first profile is shown, as the assignment dialog edits it) from now on, and are redrawn.
    void showProfile(int profile);
    // The active profile the keys follow (0..2), -1 when none is known.
    int shownProfile() const { return records_.shownProfile(); }

private:
    StoreKeyRecords records_;
    KeyButtonsView view_;
    KeySelection selection_;
    QMetaObject::Connection languageConnection_;
};

} // namespace tavrix::app
