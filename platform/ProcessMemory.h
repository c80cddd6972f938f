// How the program's heap gives memory back. A tray program lives for days: what it decoded
// at start-up and let go of must leave the process, not stay as free heap.
#pragma once

namespace tavrix::platform {

// Allocations of at least this size get their own mapping and go back to the system when
// freed. Without a fixed value the C library raises its own threshold after the first large
// free, and every later full-window picture lands on the heap, where it stays after release.
inline constexpr int kOwnMappingBytes = 256 * 1024;

// Call once, early, before the large pictures are decoded.
void keepLargeAllocationsReturnable();
// Hands free heap pages back to the system (after start-up, after hiding the window).
void returnFreeMemory();

} // namespace tavrix::platform
