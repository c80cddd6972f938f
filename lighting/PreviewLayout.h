// Where the keys sit for the lighting preview: a 23 x 6 grid of cells (wide keys fill two
// cells), the one path through all 105 preview keys, and the key lists of the effects that
// light keys in a fixed order. Keys are named by their colour slot (row x 21 + column of the
// keyboard's lighting matrix), the same number the per-key colours use.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace tavrix::lighting::preview {

inline constexpr int kSlotCount = 126;
inline constexpr int kGridColumns = 23;
inline constexpr int kGridRows = 6;
inline constexpr int kPreviewKeyCount = 105;
inline constexpr int kNoKey = -1;

// The key in cell (column, row), or kNoKey; kNoKey outside the grid too.
int gridSlot(int column, int row);

// The preview keys in path order: row 0 right to left, down the left edge, row 5 left to
// right, up the number pad, row 1 back to the left, and so on until every key is on it.
std::span<const std::int16_t> snakeOrder();

// Twinkle: the path positions lit one after another.
std::span<const std::int16_t> twinkleOrder();

// The scripted demonstration: twenty groups of keys lit one group per tick, then sixteen pairs.
std::span<const std::span<const std::int16_t>> scriptGroups();
std::span<const std::pair<std::int16_t, std::int16_t>> scriptPairs();

// The on-screen button (control id of the main window) that shows each preview key: the key
// buttons but the right Win key, which the preview leaves out, and Fn.
struct PreviewButton {
    int controlId;
    int slot;
};
std::span<const PreviewButton> previewButtons();

// Keys and cells the effects refer to by name.
inline constexpr int kSlotLeftCtrl = 105;
inline constexpr int kSlotL = 72;
inline constexpr std::pair<int, int> kCellP{11, 2}; // (column, row)
inline constexpr std::pair<int, int> kCellO{10, 2};

// Rings around the O key: 0 for O itself, 1 for its six neighbours (9, 0, I, P, K, L) and so
// on outwards, at most kLastRing. The grid's rows are staggered like the keyboard's, so the
// neighbours of a cell are left, right, the two above it towards the right, and the two below
// it towards the left.
inline constexpr int kLastRing = 11;
int ringAroundO(int column, int row);

} // namespace tavrix::lighting::preview
