// The on-screen keyboard's imitation of the chosen lighting effect, one frame per 50 ms tick.
// Pure computation: from the mode, the panel's direction, multicolour flag and effect colour,
// the effects' own phases and a hue source it gives the outline colour of every preview key.
// It draws nothing; the window paints the frame.
#pragma once

#include "lighting/Colour.h"
#include "lighting/PreviewHues.h"
#include "lighting/PreviewLayout.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace tavrix::lighting {

struct LightingState;

// What the preview reads from the lighting panel.
struct PreviewInput {
    int mode = 0;
    bool firstDirection = false; // left, up or spread on the panel
    bool multicolour = false;
    Colour colour = 0; // the effect colour
};

// The panel state as the preview sees it. The direction counts as the first one only when the
// panel shows it so (byte 0xFF), so the preview always runs the way the panel's pictures say.
PreviewInput previewInputOf(const LightingState& state);

struct PreviewFrame {
    enum class Kind {
        Draw,  // outline every `lit` slot in its colour, no other key
        Clear, // no key has an outline
        Keep,  // leave the keys as they are (the user mode shows its own per-key colours)
    };
    Kind kind = Kind::Clear;
    std::array<Colour, preview::kSlotCount> colours{}; // meaningful where `lit` is set
    std::bitset<preview::kSlotCount> lit;

    bool operator==(const PreviewFrame&) const = default;
};

class LightingPreview {
public:
    LightingPreview();

    // A mode was chosen: the next tick clears the fading keys of the twinkle, rain and corner
    // wave effects and starts the scripted demonstration, the rain and the rings afresh.
    void restart() { restartPending_ = true; }

    PreviewFrame tick(const PreviewInput& input, preview::HueSource& hues);

    // The scripted demonstration's stage (0..4), for the window's diagnostics and tests.
    int scriptStage() const { return script_.stage; }

    // Per key a hue and how brightly it still glows; the reactive effects fade it every tick.
    struct Glow {
        std::array<std::uint8_t, preview::kSlotCount> hue{};
        std::array<std::uint8_t, preview::kSlotCount> level{};
    };
    // Four planes (down-left, up-left, down-right, up-right), one byte per grid column, bit r
    // for row r; rows 6 and 7 lie below the keys.
    struct Planes {
        std::array<std::array<std::uint8_t, preview::kGridColumns>, 4> plane{};
        void setAll(int column, int row);
        std::uint8_t combined(int column) const;
        void spread(); // every bit moves one step outwards on its plane's diagonal
        void fall();   // down planes one row down, up planes one row up
        void clear() { plane = {}; }
    };

private:
    using Step = void (LightingPreview::*)(PreviewFrame&, const PreviewInput&, preview::HueSource&);
    struct ModeStep {
        int mode;
        Step step;
    };
    static const ModeStep kSteps[];

    void applyRestart();

    void columnWave(PreviewFrame&, const PreviewInput&, preview::HueSource&);   // 1
    void columnPulse(PreviewFrame&, const PreviewInput&, preview::HueSource&);  // 2
    void snakeWave(PreviewFrame&, const PreviewInput&, preview::HueSource&);    // 3
    void wholeWheel(PreviewFrame&, const PreviewInput&, preview::HueSource&);   // 4
    void breathing(PreviewFrame&, const PreviewInput&, preview::HueSource&);    // 5
    void steady(PreviewFrame&, const PreviewInput&, preview::HueSource&);       // 6
    void cleared(PreviewFrame&, const PreviewInput&, preview::HueSource&);      // 7, 8, 9, 17
    void twinkle(PreviewFrame&, const PreviewInput&, preview::HueSource&);      // 10
    void keyWheels(PreviewFrame&, const PreviewInput&, preview::HueSource&);    // 11
    void rowWave(PreviewFrame&, const PreviewInput&, preview::HueSource&);      // 12
    void bounceAtNine(PreviewFrame&, const PreviewInput&, preview::HueSource&); // 13
    void script(PreviewFrame&, const PreviewInput&, preview::HueSource&);       // 14
    void rain(PreviewFrame&, const PreviewInput&, preview::HueSource&);         // 15
    void cornerWaves(PreviewFrame&, const PreviewInput&, preview::HueSource&);  // 16
    void rings(PreviewFrame&, const PreviewInput&, preview::HueSource&);        // 18
    void keep(PreviewFrame&, const PreviewInput&, preview::HueSource&);         // 20

    bool restartPending_ = true; // the first tick of the program starts every effect too

    // Phases of the moving effects, by mode.
    int columnWave_ = 0, columnPulse_ = 0, snakeWave_ = 0, wholeWheel_ = 0, breathing_ = 0,
        rowWave_ = 0, rings_ = 0, twinklePosition_ = 0;
    std::array<int, preview::kPreviewKeyCount> keyWheels_{};

    Glow twinkleGlow_, bounceGlow_, scriptGlow_, rainGlow_, cornerGlow_;
    Planes bouncePlanes_, scriptPlanes_, rainPlanes_, cornerPlanes_;
    int rainLastColumn_ = 0;

    struct Script {
        int stage = 0;
        int group = 0; // stage 0: the next group
        int pair = 0;  // stage 1: ticks so far
        int hue = 0;   // the hue of the key lit last
    } script_;
};

} // namespace tavrix::lighting
