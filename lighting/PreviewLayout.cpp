#include "lighting/PreviewLayout.h"

#include <algorithm>
#include <cstdlib>

namespace tavrix::lighting::preview {

namespace {

constexpr std::int16_t N = kNoKey;

// The tables below are laid out by key rows and runs; the formatter leaves them as written.
// clang-format off

// Slots per cell. Row bases in the lighting matrix: 0, 21, 42, 63, 84, 105.
constexpr std::int16_t kGrid[kGridRows][kGridColumns] = {
    // Esc, F1..F4, F5..F12, Print, Scroll, Pause
    {N, N, 0, 1, 2, 3, 4, N, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, N, N, N, N},
    // `~, 1..0, -_, =+, Backspace (wide), Insert, Home, Page Up, Num Lock, /, *, -
    {N, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 34, 35, 36, 37, 38, 39, 40, 41},
    // Tab, Q..P, [{, ]}, \| (wide), Delete, End, Page Down, keypad 7, 8, 9
    {N, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 55, 56, 57, 58, 59, 60, 61, N},
    // Caps Lock, A..L, ;:, quote, Enter, keypad 4, 5, 6, keypad +
    {N, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, N, N, N, N, N, 80, 81, 82, 62},
    // K45, left Shift, Z..M, ,<, .>, /?, right Shift (wide), Up, keypad 1, 2, 3, keypad Enter
    {85, 84, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, N, N, 97, 97, N, 99, N, 101, 102, 103, 104},
    // left Ctrl, left Win, left Alt, Space, right Alt (wide), Fn, App, right Ctrl (wide),
    // Left, Down, Right, keypad 0 (wide), keypad .
    {105, 106, 107, N, N, N, 108, N, N, 109, 109, 110, 111, N, 113, 113, 119, 120, 121, 123, 123,
     124, N},
};

constexpr std::int16_t kSnake[kPreviewKeyCount] = {
    16, 15, 14, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,             // Pause .. Esc
    21, 42, 63, 84, 105,                                              // `~ .. left Ctrl
    106, 107, 108, 109, 110, 111, 113, 119, 120, 121, 123, 124,       // left Win .. keypad .
    104, 62, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32,                  // keypad Enter .. -_
    31, 30, 29, 28, 27, 26, 25, 24, 23, 22,                           // 0 .. 1
    43, 64, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 97, 99, 101, 102, 103, // Q, A, Z .. keypad 3
    82, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, // keypad 6 .. W
    65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, 80, 81, 85,           // S .. keypad 5, K45
};

constexpr std::int16_t kTwinkle[kPreviewKeyCount] = {
    88, 24, 101, 57, 16, 69, 35, 34, 36, 51, 78, 18, 12, 66,  97, 9,   33, 41, 55, 52, 48,
    95, 77, 70,  10, 23, 39, 3,  102, 17, 65, 22, 31, 4,  85, 76,  15,  60, 54, 21, 83, 94,
    6,  61, 49,  20, 5,  14, 68, 98,  71, 27, 81, 1,  0,  87, 46,  75,  37, 73, 32, 79, 8,
    29, 72, 56,  44, 99, 13, 47, 42,  93, 91, 80, 86, 89, 43, 28,  58,  59, 38, 53, 2,  62,
    64, 90, 96,  74, 92, 40, 25, 26,  7,  30, 50, 84, 45, 67, 19,  103, 100, 82, 11, 63, 0,
};

// Slots by key, for the script below.
enum : std::int16_t {
    Esc = 0, F1 = 1, F2, F3, F4, F5, F6, F7, F8, F9,
    Grave = 21, Digit1 = 22, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0, Minus, Equal,
    Tab = 42, Q, W, E, R, T, Y, U, I, O, P, LBracket, RBracket,
    KpPlus = 62, K = 71, L = 72, Semicolon = 73, Quote = 74, Enter = 76,
    KpFour = 80, KpFive, KpSix,
    Comma = 93, Period, Slash, RShift = 97, Up = 99, KpOne = 101, KpTwo, KpThree, KpEnter,
    RAlt = 109, Fn, App, RCtrl = 113, Left = 119, Down, Right, KpZero = 123, KpDot,
};

constexpr std::int16_t kG0[] = {Esc, KpEnter};
constexpr std::int16_t kG1[] = {F1, KpDot};
constexpr std::int16_t kG2[] = {F2, KpZero};
constexpr std::int16_t kG3[] = {F3, Right, Grave, KpEnter};
constexpr std::int16_t kG4[] = {F4, Down, Digit1, KpThree};
constexpr std::int16_t kG5[] = {F5, Left, Digit2, KpTwo};
constexpr std::int16_t kG6[] = {F6, RCtrl, Digit3, KpOne, Tab, KpPlus};
constexpr std::int16_t kG7[] = {F7, App, Digit4, Up, Q, KpSix};
constexpr std::int16_t kG8[] = {F8, Fn, Digit5, RShift, W, KpFive};
constexpr std::int16_t kG9[] = {F9, RAlt, Digit6, Slash, E, KpFour};
constexpr std::int16_t kG10[] = {Equal, Comma, Digit7, Period, R};
constexpr std::int16_t kG11[] = {RBracket, K, Digit8, Comma, T};
constexpr std::int16_t kG12[] = {Quote, I, Digit9, K, Y, Enter};
constexpr std::int16_t kG13[] = {Slash, Digit9, Digit0, I, U, Quote};
constexpr std::int16_t kG14[] = {Period, Digit0, P, Digit9, I, Semicolon};
constexpr std::int16_t kG15[] = {Comma, Minus, L, Digit0, O, L};
constexpr std::int16_t kG16[] = {K, Equal, K, P, P, K};
constexpr std::int16_t kG17[] = {I, RBracket, I, L, LBracket};
constexpr std::int16_t kG18[] = {Digit9, Quote};
constexpr std::int16_t kG19[] = {Digit0, Slash};

constexpr std::span<const std::int16_t> kGroups[20] = {
    kG0,  kG1,  kG2,  kG3,  kG4,  kG5,  kG6,  kG7,  kG8,  kG9,
    kG10, kG11, kG12, kG13, kG14, kG15, kG16, kG17, kG18, kG19,
};

constexpr std::pair<std::int16_t, std::int16_t> kPairs[16] = {
    {Digit9, Slash},     {Digit0, Period}, {Minus, Comma}, {Equal, K},       {RBracket, I},
    {Quote, Digit9},     {Slash, Digit0},  {Period, Minus}, {Comma, Equal},  {K, RBracket},
    {I, Quote},      {O, Semicolon}, {P, L},       {LBracket, O},    {Semicolon, P},
    {L, LBracket},
};

// Runs of consecutive control ids that show consecutive slots.
struct ButtonRun {
    int firstId, firstSlot, count;
};
constexpr ButtonRun kButtonRuns[] = {
    // Esc, F1..F6, F7..F12, Print..Pause
    {1022, 0, 1}, {1010, 1, 6}, {1023, 7, 6}, {1091, 14, 3},
    // `~, 1..0, -_ =+, Backspace, Insert..Page Up, Num Lock..keypad -
    {1029, 21, 1}, {1030, 22, 10}, {1040, 32, 2}, {1043, 34, 1}, {1094, 35, 3}, {1104, 38, 4},
    // Tab, Q..P, [{ ]}, \|, Delete..Page Down, keypad 7..+
    {1056, 42, 1}, {1044, 43, 10}, {1054, 53, 2}, {1042, 55, 1}, {1097, 56, 3}, {1108, 59, 4},
    // Caps Lock, A..L, ;: and quote, Enter, keypad 4..6
    {1069, 63, 1}, {1058, 64, 9}, {1067, 73, 2}, {1070, 76, 1}, {1112, 80, 3},
    // left Shift, K45, Z..M, ,< .> /?, right Shift, Up, keypad 1..3, keypad Enter
    {1082, 84, 1}, {1199, 85, 1}, {1071, 86, 7}, {1078, 93, 3}, {1081, 97, 1}, {1103, 99, 1},
    {1115, 101, 3}, {1118, 104, 1},
    // left Ctrl, left Win, left Alt, Space, right Alt, Fn, App, right Ctrl, arrows, keypad 0, .
    {1083, 105, 1}, {1084, 106, 1}, {1085, 107, 1}, {1090, 108, 1}, {1086, 109, 1},
    {1174, 110, 1}, {1088, 111, 1}, {1089, 113, 1}, {1100, 119, 3}, {1120, 123, 1},
    {1119, 124, 1},
};

// clang-format on

constexpr std::array<PreviewButton, kPreviewKeyCount> makeButtons() {
    std::array<PreviewButton, kPreviewKeyCount> out{};
    std::size_t n = 0;
    for (const ButtonRun& run : kButtonRuns)
        for (int i = 0; i < run.count; ++i)
            out[n++] = {run.firstId + i, run.firstSlot + i};
    return out;
}
constexpr auto kButtons = makeButtons();

} // namespace

std::span<const PreviewButton> previewButtons() {
    return kButtons;
}

int gridSlot(int column, int row) {
    if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return kNoKey;
    return kGrid[row][column];
}

std::span<const std::int16_t> snakeOrder() {
    return kSnake;
}

std::span<const std::int16_t> twinkleOrder() {
    return kTwinkle;
}

std::span<const std::span<const std::int16_t>> scriptGroups() {
    return kGroups;
}

std::span<const std::pair<std::int16_t, std::int16_t>> scriptPairs() {
    return kPairs;
}

int ringAroundO(int column, int row) {
    // Distance on the staggered grid: with q the column and r the row, the six neighbours are
    // (q +- 1, r), (q, r - 1), (q + 1, r - 1), (q - 1, r + 1) and (q, r + 1).
    const int dq = column - kCellO.first;
    const int dr = row - kCellO.second;
    const int distance = (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
    return std::min(distance, kLastRing);
}

} // namespace tavrix::lighting::preview
