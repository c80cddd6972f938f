// Where the preview's random hues come from. The effects only ask for "a random hue"; the
// window gives them a generator seeded once from the clock, tests give them a fixed seed.
#pragma once

#include <cstdint>
#include <random>

namespace tavrix::lighting::preview {

class HueSource {
public:
    virtual ~HueSource() = default;
    // A hue 0..254.
    virtual int nextHue() = 0;
};

// The minimal-standard generator: its sequence is fixed by the language for a given seed, so
// a seed gives the same hues on every platform and library.
class SeededHues : public HueSource {
public:
    explicit SeededHues(std::uint32_t seed) : engine_(seed) {}
    int nextHue() override { return static_cast<int>(engine_() % 255); }

private:
    std::minstd_rand engine_;
};

} // namespace tavrix::lighting::preview
