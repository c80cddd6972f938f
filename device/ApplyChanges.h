// The main window's Apply: write the edited key maps and macros to the keyboard.
//
// device/ knows the steps, not the store: the profile side supplies the changes through
// ChangeSet, and the window shows the busy indicator through ApplyListener. Apply may run on
// any thread except the library's callback thread (its sends wait for replies delivered
// there); the tool runs it off the window's thread so the window keeps painting.
#pragma once

namespace tavrix::device {

// The edits waiting to go to the keyboard.
class ChangeSet {
public:
    virtual ~ChangeSet() = default;
    // True when edits are waiting (the Apply button is enabled).
    virtual bool pending() const = 0;
    // Under the store lock: rewrites the profile cache and sends the macro block and the
    // active profile's key map (command 1, command 10, command 8, command 2). True only when
    // both the cache and the send succeeded.
    virtual bool saveAndSend() = 0;
    // The edits reached the keyboard: clear the pending state and disable the Apply button.
    virtual void markApplied() = 0;
};

enum class ApplyResult {
    NothingPending, // nothing was sent; only the indicator flashed
    Applied,        // cache and keyboard written; pending cleared
    Failed,         // something failed (for example the keyboard went): still pending
};

// Notices for the window, queued by it to its own thread.
class ApplyListener {
public:
    virtual ~ApplyListener() = default;
    // Show control 1177 100 ms from now and step it through jdt1.bmp..jdt10.bmp every 50 ms.
    virtual void busyStarted() = 0;
    // Hide the indicator 100 ms from now.
    virtual void busyStopped() = 0;
    virtual void applyFinished(ApplyResult result) = 0;
};

// Apply: indicator on; when changes are pending, save and send them and clear the pending
// state only when both succeeded; indicator off; the result to the listener and the caller.
ApplyResult applyChanges(ChangeSet& changes, ApplyListener* listener);

} // namespace tavrix::device
