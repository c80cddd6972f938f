// The assignment dialog as the main window opens it: made on the first click that needs it,
// placed beside the clicked key, and closed as Cancel when the keyboard goes or the program
// ends. Apply in the dialog redraws the window's keys and enables the window's own Apply.
#pragma once

#include "keys/KeyCode.h"
#include "keys/widgets/Tavrix_DlgComposite.h"
#include "profiles/StoreCompositeAccess.h"

#include <memory>

namespace tavrix {
class Prompts;
class SettingsStore;
class TextLookup;
} // namespace tavrix

namespace tavrix::app {

class CTavrixDlg;
class DeviceSide;

class MainComposite {
public:
    MainComposite(CTavrixDlg& window, DeviceSide& side, Prompts& prompts, const TextLookup& texts,
                  SettingsStore& settings);
    ~MainComposite();

    // Makes clicks on the keys that assign open the dialog.
    void attach();
    // Closes an open dialog as Cancel, releasing its grab and recording (keyboard gone, exit).
    void cancel();

    // The dialog, once a click has made it.
    Tavrix_DlgComposite* dialog() const { return dialog_.get(); }
    // Runs the dialog modally for `row`, opened by `buttonId`.
    void open(KeyRow row, int buttonId);

private:
    bool makeDialog();

    CTavrixDlg& window_;
    DeviceSide& side_;
    Prompts& prompts_;
    const TextLookup& texts_;
    SettingsStore& settings_;
    StoreCompositeAccess access_;
    std::unique_ptr<Tavrix_DlgComposite> dialog_;
};

} // namespace tavrix::app
