/*
 * Computes the frames of the keyboard preview, one per tick. tick() applies a pending restart,
 * looks up the step function of the mode and lets it fill a fresh frame. Some effects move a phase
 * and map it, with the column, row or path index, straight to a colour. Others keep a level and a
 * hue per key: they light keys, often from cells travelling through Planes, and finish in
 * fadeAndDraw(). Each effect has its own phase or glow in the object, so one that was left resumes
 * where it stopped unless a restart resets it.
 */
#include "lighting/LightingPreview.h"

#include "lighting/LightingRecord.h"
#include "lighting/LightingState.h"
#include "lighting/PreviewTables.h"

#include <algorithm>

namespace tavrix::lighting {

using namespace preview;

namespace {

constexpr int kFullLevel = 255;
constexpr std::uint8_t kRowTop = 0x01;    // row 0
constexpr std::uint8_t kRowBottom = 0x40; // row 6, the first row below the keys
// The values index Planes::plane. Each names the two ways its cells travel in spread().
enum Plane { DownLeft, UpLeft, DownRight, UpRight };

std::size_t at(int slot) {
    return static_cast<std::size_t>(slot);
}

// Outlines every cell's key in the colour `colourAt(column, row)` gives. A wide key is drawn
// once per cell, so it shows the colour of its right-hand cell.
template <class ColourAt> void drawCells(PreviewFrame& frame, ColourAt colourAt) {
    frame.kind = PreviewFrame::Kind::Draw;
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column) {
            const int slot = gridSlot(column, row);
            // Has to be tested before the slot is used as an index.
            if (slot == kNoKey) continue;
            frame.colours[at(slot)] = colourAt(column, row);
            frame.lit.set(at(slot));
        }
}

// Outlines the preview keys in path order, key k in `colourOf(k)`.
template <class ColourOf> void drawPath(PreviewFrame& frame, ColourOf colourOf) {
    frame.kind = PreviewFrame::Kind::Draw;
    const auto path = snakeOrder();
    for (int k = 0; k < kPreviewKeyCount; ++k) {
        const int slot = path[at(k)];
        frame.colours[at(slot)] = colourOf(k);
        frame.lit.set(at(slot));
    }
}

// The hue is stored in single-colour mode too, where fadeAndDraw() ignores it.
void light(LightingPreview::Glow& glow, int slot, int hue) {
    glow.level[at(slot)] = kFullLevel;
    glow.hue[at(slot)] = static_cast<std::uint8_t>(hue);
}

// Every key whose cell is set in any plane lights up at full, with a random hue in multicolour.
void lightFromPlanes(const LightingPreview::Planes& planes, LightingPreview::Glow& glow,
                     bool multicolour, HueSource& hues) {
    for (int column = 0; column < kGridColumns; ++column) {
        const std::uint8_t bits = planes.combined(column);
        // Bits for rows past the grid are not looked at, so a wave can travel there unseen and
        // still be found by the edge tests.
        for (int row = 0; row < kGridRows; ++row) {
            if (!(bits & (1u << row))) continue;
            const int slot = gridSlot(column, row);
            if (slot == kNoKey) continue;
            glow.level[at(slot)] = kFullLevel;
            if (multicolour) glow.hue[at(slot)] = static_cast<std::uint8_t>(hues.nextHue());
        }
    }
}

// Fades every preview key by `rule`, then outlines it in its hue (multicolour) or the effect
// colour, at its level.
void fadeAndDraw(LightingPreview::Glow& glow, Fade rule, const PreviewInput& input,
                 PreviewFrame& frame) {
    // Fading comes before drawing, so a key lit in this tick is drawn after one application of the
    // rule. The faded level is stored and is what the next tick starts from.
    for (const std::int16_t slot : snakeOrder())
        glow.level[at(slot)] = static_cast<std::uint8_t>(faded(rule, glow.level[at(slot)]));
    drawPath(frame, [&](int k) {
        const std::size_t s = at(snakeOrder()[at(k)]);
        const Colour colour = input.multicolour ? wheel(glow.hue[s]) : input.colour;
        return scaled(colour, glow.level[s]);
    });
}

} // namespace

PreviewInput previewInputOf(const LightingState& state) {
    // Any direction value other than kDirectionFirst counts as the second direction.
    return {state.mode, state.direction == kDirectionFirst, state.multicolour, state.colour};
}

// ---- wave planes

void LightingPreview::Planes::setAll(int column, int row) {
    // Setting the cell in all four planes makes the wave leave it in all directions.
    for (auto& p : plane)
        p[at(column)] |= static_cast<std::uint8_t>(1u << row);
}

std::uint8_t LightingPreview::Planes::combined(int column) const {
    std::uint8_t bits = 0;
    for (const auto& p : plane)
        bits |= p[at(column)];
    return bits;
}

// Each cell moves on in two ways at once, one row within its column and one column within its row.
// DownLeft turns a cell at column 5, row 2 into column 5, row 3 and column 4, row 2. Over the four
// planes a single cell grows into a diamond outline, one step wider per call.
void LightingPreview::Planes::spread() {
    // Neighbouring columns are read from a copy. In place, the right-moving planes would read a
    // column already updated in this call and carry a cell across the whole board at once.
    const auto old = plane;
    constexpr int last = kGridColumns - 1;
    // The cast drops what leaves the byte, so a cell moving down disappears after row 7.
    const auto down = [](std::uint8_t b) { return static_cast<std::uint8_t>(b << 1); };
    const auto up = [](std::uint8_t b) { return static_cast<std::uint8_t>(b >> 1); };
    for (int j = 0; j <= last; ++j) {
        const std::size_t c = at(j);
        const std::uint8_t fromRight = j < last ? old[UpLeft][c + 1] : 0;
        const std::uint8_t fromRightDown = j < last ? old[DownLeft][c + 1] : 0;
        const std::uint8_t fromLeft = j > 0 ? old[UpRight][c - 1] : 0;
        const std::uint8_t fromLeftDown = j > 0 ? old[DownRight][c - 1] : 0;
        plane[DownLeft][c] = down(old[DownLeft][c]) | fromRightDown;
        plane[UpLeft][c] = up(old[UpLeft][c]) | fromRight;
        plane[DownRight][c] = down(old[DownRight][c]) | fromLeftDown;
        plane[UpRight][c] = up(old[UpRight][c]) | fromLeft;
    }
}

// Moves cells vertically only, so each byte depends on itself alone and needs no copy. A drop set
// at row 0 leaves the up planes at the first call, while the down planes carry it from 0x01 to
// 0x80 and then lose it.
void LightingPreview::Planes::fall() {
    for (int j = 0; j < kGridColumns; ++j) {
        const std::size_t c = at(j);
        plane[DownLeft][c] = static_cast<std::uint8_t>(plane[DownLeft][c] << 1);
        plane[DownRight][c] = static_cast<std::uint8_t>(plane[DownRight][c] << 1);
        plane[UpLeft][c] = static_cast<std::uint8_t>(plane[UpLeft][c] >> 1);
        plane[UpRight][c] = static_cast<std::uint8_t>(plane[UpRight][c] >> 1);
    }
}

// ---- the effects

const LightingPreview::ModeStep LightingPreview::kSteps[] = {
    {1, &LightingPreview::columnWave},    {2, &LightingPreview::columnPulse},
    {3, &LightingPreview::snakeWave},     {4, &LightingPreview::wholeWheel},
    {5, &LightingPreview::breathing},     {6, &LightingPreview::steady},
    {7, &LightingPreview::cleared},       {8, &LightingPreview::cleared},
    {9, &LightingPreview::cleared},       {10, &LightingPreview::twinkle},
    {11, &LightingPreview::keyWheels},    {12, &LightingPreview::rowWave},
    {13, &LightingPreview::bounceAtNine}, {14, &LightingPreview::script},
    {15, &LightingPreview::rain},         {16, &LightingPreview::cornerWaves},
    {17, &LightingPreview::cleared},      {18, &LightingPreview::rings},
    {20, &LightingPreview::keep},
};

LightingPreview::LightingPreview() {
    // Each key of the path starts 33 steps further round the wheel than the one before.
    int phase = 0;
    for (int& p : keyWheels_) {
        phase += 33;
        if (phase > kWheelSize) phase -= kWheelSize;
        p = phase;
    }
    // The bounce needs this first cell: with column 9 empty, neither edge test in bounceAtNine()
    // could match and no wave would start.
    bouncePlanes_.setAll(9, 6);
}

// Runs inside tick(), before the effect. The wave phases, the bounce at column 9, and the script's
// hue, glow and planes are left as they are.
void LightingPreview::applyRestart() {
    twinkleGlow_ = {};
    rainGlow_ = {};
    cornerGlow_ = {};
    script_.stage = 0;
    script_.group = 0;
    script_.pair = 0;
    rings_ = 0;
    rainLastColumn_ = 0;
    // Waves still in flight from an earlier run would break the corner bounce, whose "exactly
    // one row at the edge" test then never holds again, so both effects start from empty planes.
    rainPlanes_.clear();
    // The up planes carry this cell up column 9, from 0x40 to 0x01 in six calls of fall().
    rainPlanes_.setAll(9, 6);
    cornerPlanes_.clear();
    cornerPlanes_.setAll(1, 0);
    restartPending_ = false;
}

PreviewFrame LightingPreview::tick(const PreviewInput& input, HueSource& hues) {
    if (restartPending_) applyRestart();
    PreviewFrame frame;
    // A mode without an entry, such as 19, gets the frame as it was constructed.
    const auto found = std::find_if(std::begin(kSteps), std::end(kSteps),
                                    [&](const ModeStep& s) { return s.mode == input.mode; });
    if (found != std::end(kSteps)) (this->*found->step)(frame, input, hues);
    return frame;
}

void LightingPreview::columnWave(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    const bool fwd = in.firstDirection;
    if (in.multicolour) {
        // The phase step equals the spacing between columns, so a tick shifts the pattern by one
        // whole column: when p goes from 18 to 27, column 0 takes the colour column 1 had. The
        // single-colour branch does the same with 7 and 7.
        const int p = columnWave_ = step(fwd, columnWave_, 9, kWheelSize);
        drawCells(frame, [p](int j, int) { return wheel(p + 9 * j); });
    } else {
        const int p = columnWave_ = step(fwd, columnWave_, 7, 96);
        drawCells(frame,
                  [&](int j, int) { return scaled(in.colour, intensity(Curve::I96, p + 7 * j)); });
    }
}

void LightingPreview::columnPulse(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    if (in.multicolour) {
        const int p = columnPulse_ = step(in.firstDirection, columnPulse_, 4, kWheelSize);
        drawCells(frame, [p](int j, int) { return wheel(p + 5 * j); });
        return;
    }
    // In single colour the phase runs forward whatever the direction; the direction decides only
    // whether the index rises or falls along the row.
    const int p = columnPulse_ = step(true, columnPulse_, 4, 128);
    // Along a row the curve index moves by 5 per column, wrapping into 0..128.
    std::array<Colour, kGridColumns> column{};
    // The index moves before it is used, so column 0 is already 5 away from p. Forward from 120 it
    // gives 125, then 130 wrapped to 2, then 7; backward from 8 it gives 3, then -2 wrapped to
    // 126, then 121.
    int index = p;
    for (Colour& c : column) {
        if (in.firstDirection) {
            index += 5;
            if (index > 128) index -= 128;
        } else {
            index -= 5;
            if (index < 0) index += 128;
        }
        c = scaled(in.colour, intensity(Curve::I128, index));
    }
    drawCells(frame, [&](int j, int) { return column[at(j)]; });
}

void LightingPreview::snakeWave(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    if (in.multicolour) {
        // Keys are 5 steps apart along the path but the phase moves by 4, so the wave travels a
        // little less than one key per tick.
        const int p = snakeWave_ = step(in.firstDirection, snakeWave_, 4, kWheelSize);
        drawPath(frame, [p](int k) { return wheel(p + 5 * k); });
    } else {
        const int p = snakeWave_ = step(in.firstDirection, snakeWave_, 4, 96);
        drawPath(frame, [&](int k) { return scaled(in.colour, intensity(Curve::I96, p + 5 * k)); });
    }
}

void LightingPreview::wholeWheel(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    // One phase colours the whole board; the effect colour and the multicolour flag play no part.
    const int p = wholeWheel_ = step(in.firstDirection, wholeWheel_, 2, kWheelSize);
    drawPath(frame, [p](int) { return wheel(p); });
}

void LightingPreview::breathing(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    // The phase sets only the brightness, shared by all keys. In multicolour each column keeps a
    // fixed colour, 7 wheel steps from its neighbour.
    const int p = breathing_ = step(true, breathing_, 2, 128);
    const int level = intensity(Curve::B128, p);
    drawCells(frame,
              [&](int j, int) { return scaled(in.multicolour ? wheel(7 * j) : in.colour, level); });
}

void LightingPreview::steady(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    if (!in.multicolour) {
        drawCells(frame, [&](int, int) { return in.colour; });
        return;
    }
    // Nine wheel steps per column, starting over at the wheel's first colour instead of
    // wrapping past its end.
    std::array<Colour, kGridColumns> column{};
    int index = 0;
    for (Colour& c : column) {
        c = wheel(index);
        index += 9;
        if (index >= kWheelSize) index = 0;
    }
    drawCells(frame, [&](int j, int) { return column[at(j)]; });
}

void LightingPreview::cleared(PreviewFrame& frame, const PreviewInput&, HueSource&) {
    frame.kind = PreviewFrame::Kind::Clear;
}

void LightingPreview::keep(PreviewFrame& frame, const PreviewInput&, HueSource&) {
    frame.kind = PreviewFrame::Kind::Keep;
}

void LightingPreview::twinkle(PreviewFrame& frame, const PreviewInput& in, HueSource& hues) {
    // The entries of this order are positions in the path, not slots, hence the double lookup.
    // Three keys are lit per tick, and each takes a hue from the source even in single colour.
    const auto order = twinkleOrder();
    for (int i = 0; i < 3; ++i) {
        twinklePosition_ = (twinklePosition_ + 1) % kPreviewKeyCount;
        light(twinkleGlow_, snakeOrder()[at(order[at(twinklePosition_)])], hues.nextHue());
    }
    fadeAndDraw(twinkleGlow_, Fade::A, in, frame);
}

void LightingPreview::keyWheels(PreviewFrame& frame, const PreviewInput&, HueSource&) {
    for (int& p : keyWheels_) {
        p += 3;
        // Starts over at 0 instead of carrying the remainder: a phase of kWheelSize - 1 becomes 0,
        // not 2. The distance between keys can therefore drift over time.
        if (p >= kWheelSize) p = 0;
    }
    drawPath(frame, [this](int k) { return wheel(keyWheels_[at(k)]); });
}

void LightingPreview::rowWave(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    const int p = rowWave_ = step(in.firstDirection, rowWave_, 3, kWheelSize);
    // The column is ignored, so a row has one colour and the next row is 32 wheel steps further
    // on.
    drawCells(frame, [p](int, int r) { return wheel(p + 32 * r); });
}

void LightingPreview::bounceAtNine(PreviewFrame& frame, const PreviewInput& in, HueSource& hues) {
    // A wave that has run off the top starts a new one there; one that reached the bottom
    // starts one from below.
    const std::uint8_t bits = bouncePlanes_.combined(9);
    if (bits == kRowTop) bouncePlanes_.setAll(9, 0);
    if (bits == kRowBottom) bouncePlanes_.setAll(9, 6);
    lightFromPlanes(bouncePlanes_, bounceGlow_, in.multicolour, hues);
    bouncePlanes_.spread();
    fadeAndDraw(bounceGlow_, Fade::A, in, frame);
}

void LightingPreview::script(PreviewFrame& frame, const PreviewInput& in, HueSource& hues) {
    // A state machine running through stages 0 to 4 and back to 0, at most one stage per tick. The
    // fade at the end runs in each stage, and stages 1 and 4 rely on it to bring the level they
    // wait for down to 0.
    Script& s = script_;
    const auto press = [&](int slot, int hueStep) {
        // The hue advances before it is used, and only in multicolour.
        if (in.multicolour) s.hue = (s.hue + hueStep) % kHueCount;
        light(scriptGlow_, slot, s.hue);
    };
    switch (s.stage) {
    case 0: // sweep the groups across the board
        // A whole group is pressed in one tick, so the sweep lasts as many ticks as there are
        // groups.
        for (const std::int16_t slot : scriptGroups()[at(s.group)])
            press(slot, 11);
        if (++s.group == static_cast<int>(scriptGroups().size())) {
            s.stage = 1;
            s.pair = 0;
        }
        break;
    case 1: { // key pairs, then let the last of them fade
        constexpr int kPairTicks = 31;
        // Presses run for pair values 0 to 30, and the modulo starts the pair list over if it is
        // shorter. At 31 the presses stop, and the stage waits until the key in kSlotL has gone
        // dark.
        if (s.pair < kPairTicks) {
            const auto pairs = scriptPairs();
            const auto [a, b] = pairs[at(s.pair % static_cast<int>(pairs.size()))];
            press(a, 1);
            press(b, 1);
            ++s.pair;
        } else if (scriptGlow_.level[at(kSlotL)] == 0) {
            s.stage = 2;
        }
        break;
    }
    case 2: // a press on P that sends a ring outwards
        // Only sets the starting cell; its key is lit in the next tick, by stage 3.
        scriptPlanes_.setAll(kCellP.first, kCellP.second);
        s.stage = 3;
        break;
    case 3:
        lightFromPlanes(scriptPlanes_, scriptGlow_, in.multicolour, hues);
        scriptPlanes_.spread();
        // This test has to stay ahead of fadeAndDraw(), because the full level is there only
        // between lighting and fading. Stage 4 lights nothing, so the key can then fade to 0.
        if (scriptGlow_.level[at(kSlotLeftCtrl)] == kFullLevel) s.stage = 4;
        break;
    default: // 4: the ring has reached the far corner; start over once it has faded there
        if (scriptGlow_.level[at(kSlotLeftCtrl)] == 0) {
            s.stage = 0;
            s.group = 0;
        }
        break;
    }
    fadeAndDraw(scriptGlow_, Fade::B, in, frame);
}

void LightingPreview::rain(PreviewFrame& frame, const PreviewInput& in, HueSource& hues) {
    int column = rainLastColumn_;
    // All three offsets count from the last column of the previous tick, not from each other.
    // Starting at 0, the drops fall in columns 10, 13 and 16, each modulo kGridColumns, and the
    // third becomes the next starting point.
    for (const int offset : {10, 13, 16}) {
        column = (rainLastColumn_ + offset) % kGridColumns;
        rainPlanes_.setAll(column, 0);
    }
    rainLastColumn_ = column;
    // Lighting before falling makes new drops show in row 0 in the tick that creates them.
    lightFromPlanes(rainPlanes_, rainGlow_, in.multicolour, hues);
    rainPlanes_.fall();
    fadeAndDraw(rainGlow_, Fade::A, in, frame);
}

void LightingPreview::cornerWaves(PreviewFrame& frame, const PreviewInput& in, HueSource& hues) {
    // The wave from column 1, row 0 needs kGridColumns - 2 steps across and 6 down to make the
    // last column exactly 0x40. That starts the wave back, which needs as many steps to bring
    // column 1 to 0x01.
    if (cornerPlanes_.combined(1) == kRowTop) cornerPlanes_.setAll(1, 0);
    if (cornerPlanes_.combined(kGridColumns - 1) == kRowBottom)
        cornerPlanes_.setAll(kGridColumns - 1, 6);
    lightFromPlanes(cornerPlanes_, cornerGlow_, in.multicolour, hues);
    cornerPlanes_.spread();
    fadeAndDraw(cornerGlow_, Fade::A, in, frame);
}

void LightingPreview::rings(PreviewFrame& frame, const PreviewInput& in, HueSource&) {
    // Forward, the phase runs over the even values up to 190 and then returns to 0. Backward, it
    // falls by 2 and jumps to kWheelSize once it is at 0 or below.
    if (in.firstDirection)
        rings_ = rings_ + 2 > 190 ? 0 : rings_ + 2;
    else
        rings_ = rings_ <= 0 ? kWheelSize : rings_ - 2;
    const int p = rings_;
    // Keys on the same ring share a colour, and neighbouring rings are 21 wheel steps apart.
    drawCells(frame, [p](int j, int r) { return wheel(p + 21 * (ringAroundO(j, r) + 1)); });
}

} // namespace tavrix::lighting
