/*
 * Puts a store back to its defaults and copies out what a send reads, so the send works from data
 * that later edits to the content do not touch.
 */
#include "profiles/ProfileStore.h"

#include "profiles/ProfileFile.h"

namespace tavrix {

void initStore(ProfileStore& store) {
    std::lock_guard lock(store.lock);
    store.content.clearTexts();
    store.content.macros.clear();
    store.content.header = defaultHeaderBlock();
}

std::unique_lock<std::recursive_mutex> takeSendSnapshot(ProfileStore& store) {
    std::lock_guard storeLock(store.lock);
    std::unique_lock snapshotLock(store.snapshot.lock);
    SendSnapshot& snapshot = store.snapshot;
    snapshot.header = store.content.header;
    snapshot.macros = store.content.macros;
    // Only the copy's counts are recomputed; the store's own header stays as it was.
    refreshHeader(snapshot.header.fileHeader, static_cast<std::uint16_t>(snapshot.macros.size()),
                  store.content.textTotal, 0);
    return snapshotLock;
}

} // namespace tavrix
