// The preview's frames, tick by tick, from a fresh preview. The expected colours are worked out
// by hand from the tables (see the comment above each case), not taken from a run.
#include "lighting/LightingPreview.h"

#include "lighting/LightingState.h"
#include "lighting/PreviewTables.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrix::lighting {
namespace {

using preview::SeededHues;
using Kind = PreviewFrame::Kind;

constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return colourFromRgb(r, g, b);
}

constexpr Colour kBlue = rgb(0, 0, 255);

// Slots by key, as the expectations name them.
// clang-format off
enum Slot : int {
    Esc = 0, F1 = 1, F2 = 2, F4 = 4, F6 = 6, F7 = 7, F10 = 10, Print = 14,
    Nine = 30, Equal = 33, Backspace = 34, Insert = 35, O = 51, K = 71, Enter = 76, Z = 86,
    M = 92, Comma = 93, Period = 94, Slash = 95, KeypadEnter = 104, LeftCtrl = 105,
    RightAlt = 109, Fn = 110, KeypadZero = 123, KeypadDot = 124,
};
// clang-format on

struct SlotColour {
    int slot;
    Colour colour;
};

struct TickCase {
    const char* name;
    PreviewInput input;
    int tick;                         // 1 = the first tick of a fresh preview
    std::vector<SlotColour> expected; // these slots in these colours
    bool othersDark = false;          // every other preview key drawn black
};

void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

PreviewFrame frameAt(const PreviewInput& input, int tick, std::uint32_t seed = 1) {
    LightingPreview preview;
    SeededHues hues(seed);
    PreviewFrame frame;
    for (int i = 0; i < tick; ++i)
        frame = preview.tick(input, hues);
    return frame;
}

PreviewInput input(int mode, bool first, bool multicolour, Colour colour = kBlue) {
    return {mode, first, multicolour, colour};
}

class PreviewTickTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(PreviewTickTest, SlotsShowTheirColours) {
    const TickCase& c = GetParam();
    const PreviewFrame frame = frameAt(c.input, c.tick);
    ASSERT_EQ(frame.kind, Kind::Draw);
    EXPECT_EQ(frame.lit.count(), 105u);
    for (const auto& e : c.expected) {
        EXPECT_TRUE(frame.lit.test(static_cast<std::size_t>(e.slot))) << "slot " << e.slot;
        EXPECT_EQ(colourText(frame.colours[static_cast<std::size_t>(e.slot)]), colourText(e.colour))
            << "slot " << e.slot;
    }
    if (!c.othersDark) return;
    for (int slot : preview::snakeOrder()) {
        const bool named = std::any_of(c.expected.begin(), c.expected.end(),
                                       [slot](const SlotColour& e) { return e.slot == slot; });
        if (!named) {
            EXPECT_EQ(frame.colours[static_cast<std::size_t>(slot)], 0u) << "slot " << slot;
        }
    }
}

const TickCase kTickCases[] = {
    // Column wave, multicolour, first direction: p = 9, 18; column j shows W[p + 9j].
    // Left Ctrl is column 0, Esc column 2, Enter column 13, Backspace columns 14-15 (the right
    // cell wins), keypad Enter column 22.
    {"mode1_multi_first_tick1",
     input(1, true, true),
     1,
     {{LeftCtrl, rgb(255, 32, 0)},      // W[9]
      {Esc, rgb(255, 200, 0)},          // W[27]
      {Enter, rgb(0, 2, 255)},          // W[126]
      {Backspace, rgb(81, 0, 255)},     // W[144]
      {KeypadEnter, rgb(255, 73, 0)}}}, // W[207 - 192 = 15]
    {"mode1_multi_first_tick2",
     input(1, true, true),
     2,
     {{LeftCtrl, rgb(255, 99, 0)}, // W[18]
      {Esc, rgb(194, 255, 0)}}},   // W[36]
    // Second direction: p = 183, 174.
    {"mode1_multi_second_tick1",
     input(1, false, true),
     1,
     {{LeftCtrl, rgb(255, 0, 24)}, // W[183]
      {Esc, rgb(255, 32, 0)}}},    // W[201 - 192 = 9]
    {"mode1_multi_second_tick2", input(1, false, true), 2, {{LeftCtrl, rgb(255, 0, 85)}}}, // W[174]
    // Single colour (200, 100, 50), first direction: p = 7; column j at I96[p + 7j].
    {"mode1_single_first_tick1",
     input(1, true, false, rgb(200, 100, 50)),
     1,
     {{LeftCtrl, rgb(32, 16, 8)},     // I96[7] = 42
      {Esc, rgb(77, 38, 19)},         // I96[21] = 99
      {Enter, rgb(21, 10, 5)},        // I96[98 - 96 = 2] = 27
      {Backspace, rgb(60, 30, 15)}}}, // I96[112 - 96 = 16] = 77
    // Red shows the curve itself; second direction: p = 89.
    {"mode1_single_second_tick1",
     input(1, false, false, kRed),
     1,
     {{LeftCtrl, rgb(39, 0, 0)}, // I96[89] = 39
      {Esc, rgb(42, 0, 0)}}},    // I96[103 - 96 = 7] = 42
    {"mode1_single_second_tick2",
     input(1, false, false, kRed),
     2,
     {{LeftCtrl, rgb(65, 0, 0)}}}, // p = 82: I96[82] = I96[95 - 82 = 13] = 65
    // Column pulse, single colour: p = 4 and the curve index steps by 5 from there.
    {"mode2_single_first",
     input(2, true, false, kRed),
     1,
     {{LeftCtrl, rgb(94, 0, 0)}, // I128[9]
      {Esc, rgb(234, 0, 0)}}},   // I128[19]
    {"mode2_single_second",
     input(2, false, false, kRed),
     1,
     {{LeftCtrl, rgb(0, 0, 0)}, // I128[127]
      {Enter, rgb(24, 0, 0)}}}, // I128[127 - 65 = 62]
    // Whole board, second direction: W[190], then W[188].
    {"mode4_second_tick1", input(4, false, true), 1, {{Esc, rgb(255, 0, 2)}, {Z, rgb(255, 0, 2)}}},
    {"mode4_second_tick2", input(4, false, true), 2, {{Esc, rgb(255, 0, 6)}}},
    // Per-key wheels: the 64th key of the path (M) starts at 192 and goes round to 0.
    {"mode11_tick1",
     input(11, true, true),
     1,
     {{16, rgb(194, 255, 0)}, // Pause: 33 + 3 = W[36]
      {M, rgb(255, 1, 0)}}},  // W[0]
    // Rows: p = 3; row r at W[p + 32r].
    {"mode12_first",
     input(12, true, true),
     1,
     {{Esc, rgb(255, 7, 0)}, {LeftCtrl, rgb(255, 0, 206)}}},
    // Rings around O, second direction from 0: 192 (ring 0 at W[213 - 192 = 21]), then 190.
    {"mode18_second_tick1", input(18, false, true), 1, {{O, rgb(255, 129, 0)}}},
    {"mode18_second_tick2",
     input(18, false, true),
     2,
     {{O, rgb(255, 109, 0)},      // W[19]
      {Nine, rgb(146, 255, 0)}}}, // ring 1: W[190 + 42 - 192 = 40]
    // Bouncing waves at column 9, blue. The first wave starts below the keys at (9, 6): tick 1
    // lights nothing, tick 2 the ring at distance 1 (right Alt), tick 3 distance 2 (,<, and
    // right Alt again through its second cell), tick 4 distance 3 (K, M, .>, Fn); each lit key
    // shows 255 faded once (235), the ones before it fade on (215).
    {"mode13_tick1", input(13, true, false), 1, {}, true},
    {"mode13_tick2", input(13, true, false), 2, {{RightAlt, rgb(0, 0, 235)}}, true},
    {"mode13_tick4",
     input(13, true, false),
     4,
     {{K, rgb(0, 0, 235)},
      {M, rgb(0, 0, 235)},
      {Period, rgb(0, 0, 235)},
      {Fn, rgb(0, 0, 235)},
      {Comma, rgb(0, 0, 215)},
      {RightAlt, rgb(0, 0, 215)}},
     true},
    // Multicolour from seed 1: the generator's first outputs 48271 and 182605794 give the hues
    // 76 and 39: W[76] = (0, 255, 50) and W[39] = (158, 255, 0), each at 235.
    {"mode13_multi_tick2", input(13, true, true), 2, {{RightAlt, rgb(0, 235, 46)}}, true},
    {"mode13_multi_tick3", input(13, true, true), 3, {{Comma, rgb(145, 235, 0)}}},
    // The script, blue: one group per tick, each key at 255 faded by rule B (225, 195, 165).
    {"mode14_tick1",
     input(14, true, false),
     1,
     {{Esc, rgb(0, 0, 225)}, {KeypadEnter, rgb(0, 0, 225)}},
     true},
    {"mode14_tick3",
     input(14, true, false),
     3,
     {{Esc, rgb(0, 0, 165)},
      {KeypadEnter, rgb(0, 0, 165)},
      {F1, rgb(0, 0, 195)},
      {KeypadDot, rgb(0, 0, 195)},
      {F2, rgb(0, 0, 225)},
      {KeypadZero, rgb(0, 0, 225)}},
     true},
    // Multicolour: hues 11 apart per key: Esc 11, keypad Enter 22, then F1 33.
    {"mode14_multi_tick1",
     input(14, true, true),
     1,
     {{Esc, rgb(225, 38, 0)}, {KeypadEnter, rgb(225, 123, 0)}},
     true},
    {"mode14_multi_tick2", input(14, true, true), 2, {{F1, rgb(206, 225, 0)}}},
    // Twinkle, red: positions 1..3 of the order are path keys 24, 101, 57: right Alt, Enter, Z.
    {"mode10_tick1",
     input(10, true, false, kRed),
     1,
     {{RightAlt, rgb(235, 0, 0)}, {Enter, rgb(235, 0, 0)}, {Z, rgb(235, 0, 0)}},
     true},
    // Rain, red: drops at columns 10, 13, 16 (F7, F10, Print), then at 3, 6, 9 (F1, F4, F6)
    // while the first fall to row 1 (9, =+, Insert) and the start cell's upward wave reaches
    // row 5 of column 9 (right Alt).
    {"mode15_tick1",
     input(15, true, false, kRed),
     1,
     {{F7, rgb(235, 0, 0)}, {F10, rgb(235, 0, 0)}, {Print, rgb(235, 0, 0)}},
     true},
    {"mode15_tick2",
     input(15, true, false, kRed),
     2,
     {{F1, rgb(235, 0, 0)},
      {F4, rgb(235, 0, 0)},
      {F6, rgb(235, 0, 0)},
      {Nine, rgb(235, 0, 0)},
      {Equal, rgb(235, 0, 0)},
      {Insert, rgb(235, 0, 0)},
      {RightAlt, rgb(235, 0, 0)},
      {F7, rgb(215, 0, 0)},
      {F10, rgb(215, 0, 0)},
      {Print, rgb(215, 0, 0)}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Frames, PreviewTickTest, ::testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LightingPreview, ModesWithoutMotionClearOrKeepTheKeys) {
    const std::pair<int, Kind> cases[] = {{7, Kind::Clear},  {8, Kind::Clear}, {9, Kind::Clear},
                                          {17, Kind::Clear}, {0, Kind::Clear}, {19, Kind::Clear},
                                          {21, Kind::Clear}, {20, Kind::Keep}};
    for (auto [mode, kind] : cases) {
        const PreviewFrame frame = frameAt(input(mode, true, true), 1);
        EXPECT_EQ(frame.kind, kind) << "mode " << mode;
        EXPECT_EQ(frame.lit.count(), 0u) << "mode " << mode;
    }
}

TEST(LightingPreview, SteadyModeHoldsStill) {
    LightingPreview preview;
    SeededHues hues(1);
    const PreviewFrame first = preview.tick(input(6, true, true), hues);
    EXPECT_EQ(first, preview.tick(input(6, true, true), hues));
    // Nine wheel steps per column; column 22 would pass the wheel's end and starts over at W[0].
    EXPECT_EQ(first.colours[Esc], preview::wheel(18));
    EXPECT_EQ(first.colours[KeypadEnter], preview::wheel(0));
    const PreviewFrame single = preview.tick(input(6, true, false, kRed), hues);
    EXPECT_EQ(single.colours[Enter], kRed);
}

TEST(LightingPreview, DirectionOtherThanFirstRunsBackwards) {
    LightingState state;
    state.mode = 4;
    state.direction = 0x01; // shown as the second control
    state.multicolour = true;
    state.colour = kRed;
    const PreviewInput in = previewInputOf(state);
    EXPECT_FALSE(in.firstDirection);
    EXPECT_EQ(frameAt(in, 1).colours[Esc], preview::wheel(190));
    state.direction = 0xFF;
    EXPECT_TRUE(previewInputOf(state).firstDirection);
    EXPECT_EQ(previewInputOf(state).mode, 4);
    EXPECT_TRUE(previewInputOf(state).multicolour);
    EXPECT_EQ(previewInputOf(state).colour, kRed);
}

TEST(LightingPreview, RestartClearsTheTwinklesButKeepsThePhases) {
    LightingPreview preview;
    SeededHues hues(3);
    for (int i = 0; i < 5; ++i)
        preview.tick(input(10, true, false, kRed), hues);
    // Moving effects keep their phase across a restart.
    preview.tick(input(4, true, true), hues); // p = 2
    preview.restart();
    const PreviewFrame wheelFrame = preview.tick(input(4, true, true), hues);
    EXPECT_EQ(wheelFrame.colours[Esc], preview::wheel(4));
    // The twinkle starts from dark: only this tick's three keys glow.
    const PreviewFrame twinkle = preview.tick(input(10, true, false, kRed), hues);
    int glowing = 0;
    for (int slot : preview::snakeOrder())
        if (twinkle.colours[static_cast<std::size_t>(slot)] != 0) ++glowing;
    EXPECT_EQ(glowing, 3);
}

TEST(LightingPreview, ScriptRunsItsFiveStagesInOrder) {
    LightingPreview preview;
    SeededHues hues(1);
    const PreviewInput in = input(14, true, false);
    std::vector<int> stages{preview.scriptStage()};
    std::vector<int> ticksIn(5, 0);
    PreviewFrame frame;
    for (int i = 0; i < 400 && stages.size() < 6; ++i) {
        const int before = preview.scriptStage();
        frame = preview.tick(in, hues);
        ++ticksIn[static_cast<std::size_t>(before)];
        if (preview.scriptStage() != before) {
            stages.push_back(preview.scriptStage());
            if (preview.scriptStage() == 4) {
                // The ring from P reached left Ctrl on this tick.
                EXPECT_EQ(frame.colours[LeftCtrl], rgb(0, 0, 225));
            }
        }
    }
    EXPECT_EQ(stages, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(ticksIn[0], 20); // one tick per group
    EXPECT_EQ(ticksIn[2], 1);
    // P is 11 columns and 3 rows from left Ctrl: lit on the 15th tick of the ring.
    EXPECT_EQ(ticksIn[3], 15);
}

TEST(LightingPreview, ScriptLightsThePairsAfterTheGroups) {
    LightingPreview preview;
    SeededHues hues(1);
    PreviewFrame frame;
    for (int i = 0; i < 21; ++i)
        frame = preview.tick(input(14, true, false), hues);
    EXPECT_EQ(preview.scriptStage(), 1);
    EXPECT_EQ(frame.colours[Nine], rgb(0, 0, 225)); // pair 0: 9 and /?
    EXPECT_EQ(frame.colours[Slash], rgb(0, 0, 225));
}

TEST(LightingPreview, RestartStartsTheScriptAgain) {
    LightingPreview preview;
    SeededHues hues(1);
    for (int i = 0; i < 25; ++i)
        preview.tick(input(14, true, false), hues);
    ASSERT_EQ(preview.scriptStage(), 1);
    preview.restart();
    const PreviewFrame frame = preview.tick(input(14, true, false), hues);
    EXPECT_EQ(preview.scriptStage(), 0);
    EXPECT_EQ(frame.colours[Esc], rgb(0, 0, 225));
}

TEST(LightingPreview, CornerWavesKeepBouncing) {
    // The wave from the top-left corner must keep coming back: over a long run both corners'
    // keys light again and again.
    LightingPreview preview;
    SeededHues hues(1);
    int litEsc = 0, litKeypadDot = 0;
    for (int i = 0; i < 600; ++i) {
        const PreviewFrame frame = preview.tick(input(16, true, false, kRed), hues);
        if (frame.colours[Esc] == rgb(235, 0, 0)) ++litEsc;
        if (frame.colours[KeypadDot] == rgb(235, 0, 0)) ++litKeypadDot;
    }
    EXPECT_GT(litEsc, 3);
    EXPECT_GT(litKeypadDot, 3);
}

TEST(LightingPreview, CornerWavesBounceAgainAfterARestartMidWave) {
    // Choosing the mode again while waves are in flight starts one clean wave; left-over bits
    // at the edges would otherwise stop the bounce for good.
    for (int before = 1; before < 60; ++before) {
        LightingPreview preview;
        SeededHues hues(1);
        for (int i = 0; i < before; ++i)
            preview.tick(input(16, true, false, kRed), hues);
        preview.restart();
        int litEsc = 0;
        for (int i = 0; i < 400; ++i)
            if (preview.tick(input(16, true, false, kRed), hues).colours[Esc] == rgb(235, 0, 0))
                ++litEsc;
        EXPECT_GT(litEsc, 3) << "restart after " << before << " ticks";
    }
}

TEST(LightingPreview, SameSeedSameFrames) {
    const PreviewFrame a = frameAt(input(13, true, true), 12, 7);
    const PreviewFrame b = frameAt(input(13, true, true), 12, 7);
    const PreviewFrame c = frameAt(input(13, true, true), 12, 8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

} // namespace
} // namespace tavrix::lighting
