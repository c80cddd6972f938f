// The panel's changes on their way to the device worker.
//
// The window queues every change and posts one drain job while none is waiting; the worker
// takes everything queued so far and sends it in order. A slider move replaces a move of the
// same slider that is still waiting, so a drag over a slow keyboard never builds a backlog:
// the keyboard gets the positions it has time for and always ends on the last one.
#pragma once

#include "lighting/LightingPanelState.h"

#include <mutex>
#include <vector>

namespace tavrix::lighting {

class PanelChangeQueue {
public:
    // Queues `change`; true when the caller must post a drain job (none is waiting).
    bool push(const PanelChange& change);
    // Takes every queued change, in order; a push after this posts a new drain.
    std::vector<PanelChange> drain();
    // Forgets whatever waits (the window is going away).
    void clear();

private:
    std::mutex mutex_;
    std::vector<PanelChange> waiting_;
    bool drainPosted_ = false;
};

// True for the changes whose later value makes an earlier one that is still waiting pointless.
bool latestValueWins(LightingChange change);

} // namespace tavrix::lighting
