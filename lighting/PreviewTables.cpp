/*
 * Holds the colour wheel, the intensity curves and the fade bands as tables built at compile time,
 * and answers lookups in them. The wheel is assembled from six segments that share one rising and
 * one falling ramp; two of the curves are a rising half run back down, the third is written out by
 * hand. The lookups wrap their index first, so an effect may pass a phase that has stepped past
 * either end. Nothing here keeps state: an effect holds its own phase and level and passes them in
 * on each tick.
 */
#include "lighting/PreviewTables.h"

#include <span>

namespace tavrix::lighting::preview {

namespace {

// The rising and falling ramps every wheel segment is built from.
constexpr std::array<std::uint8_t, 32> kUp = {1,   3,   5,   7,   10,  14,  18,  22,  26,  32,  38,
                                              44,  50,  57,  65,  73,  81,  89,  99,  109, 119, 129,
                                              140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
// Starts at 248 and ends at 0 because the entry before a falling segment already holds 255;
// starting at 255 would show the peak for two steps.
constexpr std::array<std::uint8_t, 32> kDown = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

// Which channel each of the six segments holds at full, ramps or keeps dark.
enum class Ch : std::uint8_t { Full, Zero, Up, Down };
// One row per 32 wheel steps. In each row one channel stays full, one stays dark and one ramps,
// and a channel that ramps up is the full one in the next row, so the colours join without a jump.
struct Segment {
    Ch red, green, blue;
};
constexpr Segment kSegments[6] = {
    {Ch::Full, Ch::Up, Ch::Zero},   {Ch::Down, Ch::Full, Ch::Zero}, {Ch::Zero, Ch::Full, Ch::Up},
    {Ch::Zero, Ch::Down, Ch::Full}, {Ch::Up, Ch::Zero, Ch::Full},   {Ch::Full, Ch::Zero, Ch::Down},
};

// i is the step inside a segment, 0..31, and indexes the ramps unchecked.
constexpr std::uint8_t channel(Ch kind, int i) {
    switch (kind) {
    case Ch::Full:
        return 255;
    case Ch::Zero:
        return 0;
    case Ch::Up:
        return kUp[static_cast<std::size_t>(i)];
    case Ch::Down:
        return kDown[static_cast<std::size_t>(i)];
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

// Entry 32 * s + i is step i of segment s. Entry 0 is (255, 1, 0), entry 31 is (255, 255, 0),
// entry 32 is (248, 255, 0), and entry 191 is (255, 0, 0), which leads back into entry 0.
constexpr std::array<Colour, kWheelSize> makeWheel() {
    std::array<Colour, kWheelSize> w{};
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 32; ++i)
            w[static_cast<std::size_t>(32 * s + i)] =
                colourFromRgb(channel(kSegments[s].red, i), channel(kSegments[s].green, i),
                              channel(kSegments[s].blue, i));
    return w;
}
constexpr auto kWheel = makeWheel();

// A curve that rises and then runs the same values back down.
template <std::size_t Half>
constexpr std::array<std::uint8_t, 2 * Half> mirrored(const std::array<std::uint8_t, Half>& up) {
    // Both halves are filled from the outside in, so the peak stands twice in the middle: with
    // Half = 48, entries 47 and 48 both hold up[47].
    std::array<std::uint8_t, 2 * Half> out{};
    for (std::size_t i = 0; i < Half; ++i) {
        out[i] = up[i];
        out[2 * Half - 1 - i] = up[i];
    }
    return out;
}

constexpr auto kI96 =
    mirrored<48>({22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
                  77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
                  158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255});

// A fast rise to 255 at entry 16, a slow fall to 1 at entry 79, then 49 dark entries. The length
// is 129, not 128, so a phase running over this curve has to take its period from curveLength().
constexpr std::array<std::uint8_t, 129> makeI128() {
    constexpr std::uint8_t head[] = {
        0,   4,   8,   14,  22,  33,  45,  61,  77,  94,  114, 134, 158, 182, 206, 234,
        255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158,
        152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,  81,  77,
        73,  69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,
        20,  18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1};
    std::array<std::uint8_t, 129> out{}; // zeros after the head, up to entry 128
    for (std::size_t i = 0; i < std::size(head); ++i)
        out[i] = head[i];
    return out;
}
constexpr auto kI128 = makeI128();

constexpr auto kB128 =
    mirrored<64>({3,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  16,  18,  20,
                  22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
                  77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
                  158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255});

// The curves differ in length, hence a span; the tables are static, so it stays valid for the
// whole run.
std::span<const std::uint8_t> curveData(Curve curve) {
    switch (curve) {
    case Curve::I96:
        return kI96;
    case Curve::I128:
        return kI128;
    case Curve::B128:
        return kB128;
    }
    return kI96;
}

// Fade bands: the first band whose floor the level reaches takes its amount off.
struct FadeBand {
    int floor;
    int amount;
};
// The floors must run from high to low, since the first match wins. No amount is larger than its
// floor, so a level cannot drop below 0.
constexpr FadeBand kFadeA[] = {{128, 20}, {64, 16}, {32, 10}, {17, 5}, {1, 1}};
constexpr FadeBand kFadeB[] = {{128, 30}, {64, 20}, {32, 10}, {17, 5}, {1, 1}};

} // namespace

// wheel(-1) gives entry 191 and wheel(192) gives entry 0.
Colour wheel(int index) {
    return kWheel[static_cast<std::size_t>(wrapIndex(index, kWheelSize))];
}

std::size_t curveLength(Curve curve) {
    return curveData(curve).size();
}

int intensity(Curve curve, int index) {
    const auto data = curveData(curve);
    return data[static_cast<std::size_t>(wrapIndex(index, static_cast<int>(data.size())))];
}

Colour scaled(Colour colour, int level) {
    // The product is computed as int, so it does not overflow a byte: 200 at level 128 is 25600 /
    // 255 = 100. Level 255 leaves the colour as it is.
    const auto part = [level](std::uint8_t c) {
        return static_cast<std::uint8_t>(c * level / 255);
    };
    return colourFromRgb(part(redOf(colour)), part(greenOf(colour)), part(blueOf(colour)));
}

// Rule A takes 130 to 110, 64 to 48 and 16 to 15; rule B takes 130 to 100. Level 0 reaches no
// floor and stays 0, so repeated calls settle there.
int faded(Fade rule, int level) {
    for (const FadeBand& band :
         rule == Fade::A ? std::span<const FadeBand>(kFadeA) : std::span<const FadeBand>(kFadeB))
        if (level >= band.floor) return level - band.amount;
    return level;
}

} // namespace tavrix::lighting::preview
