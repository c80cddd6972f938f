// The in-memory mirror of the keyboard's key tables, macro list and texts, and the snapshot a
// send works from.
//
// Locks: the store lock guards `content`; the snapshot lock guards `snapshot`. Code that needs
// both takes the store lock first. Both locks are recursive because the send path holds them
// while it calls helpers (macro positions, block sizes) that take them again for callers that
// do not hold them.
#pragma once

#include "profiles/ProfileContent.h"

#include <mutex>
#include <vector>

namespace tavrix {

struct SendSnapshot {
    mutable std::recursive_mutex lock; // the snapshot lock
    HeaderBlock header;
    std::vector<MacroRecord> macros;
};

struct ProfileStore {
    mutable std::recursive_mutex lock; // the store lock
    ProfileContent content;
    SendSnapshot snapshot;
};

// A store with the default header block (no macros, no texts, default key tables).
void initStore(ProfileStore& store);

// Copies the store's header block and macro list into its snapshot and refreshes the copy's
// header counts. The caller holds the store lock; the snapshot lock is taken here and stays
// with the caller's scope through the returned guard.
[[nodiscard]] std::unique_lock<std::recursive_mutex> takeSendSnapshot(ProfileStore& store);

} // namespace tavrix
