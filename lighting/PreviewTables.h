// The fixed numbers the on-screen lighting preview is made of: the 192-step colour wheel, the
// three intensity curves, colour scaling, the phase step and the two fade-out rules. Plain data
// and small pure functions, so every effect is computed the same way everywhere.
#pragma once

#include "lighting/Colour.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrix::lighting::preview {

inline constexpr int kWheelSize = 192;
// Random hues run over 0..254 and pick the wheel entry hue mod 192.
inline constexpr int kHueCount = 255;

// Wheel entry `index` (any integer; taken modulo the wheel's size).
Colour wheel(int index);

// The three intensity curves (values 0..255). Lookups take the index modulo the curve's
// length, so an index a phase left out of range never reads past a table.
enum class Curve { I96, I128, B128 };
std::size_t curveLength(Curve curve);
int intensity(Curve curve, int index);

// Each of R, G, B times `level` / 255 (integer division); level 0..255.
Colour scaled(Colour colour, int level);

// One phase step: forward adds `delta` and wraps once by `period`, backward subtracts and wraps.
constexpr int step(bool forward, int phase, int delta, int period) {
    if (forward) {
        phase += delta;
        if (phase >= period) phase -= period;
    } else {
        phase -= delta;
        if (phase < 0) phase += period;
    }
    return phase;
}

// How a lit key fades: A for the wave and twinkle effects, B (faster at the top) for the
// scripted demonstration.
enum class Fade { A, B };
// The intensity one tick later.
int faded(Fade rule, int level);

// Non-negative remainder, for indexes that may have stepped below zero.
constexpr int wrapIndex(int index, int size) {
    const int r = index % size;
    return r < 0 ? r + size : r;
}

} // namespace tavrix::lighting::preview
