/*
 * Runs one Apply from start to finish, telling the optional listener about each stage.
 */
#include "device/ApplyChanges.h"

namespace tavrix::device {

ApplyResult applyChanges(ChangeSet& changes, ApplyListener* listener) {
    if (listener) listener->busyStarted();
    ApplyResult result = ApplyResult::NothingPending;
    if (changes.pending()) {
        if (changes.saveAndSend()) {
            // Pending edits are cleared only after a successful send, so a failed Apply can be
            // repeated.
            changes.markApplied();
            result = ApplyResult::Applied;
        } else {
            result = ApplyResult::Failed;
        }
    }
    if (listener) {
        listener->busyStopped();
        listener->applyFinished(result);
    }
    return result;
}

} // namespace tavrix::device
