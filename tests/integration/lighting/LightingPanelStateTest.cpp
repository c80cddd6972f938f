// The panel state over the in-process virtual keyboard: each control, driven through the
// panel state and sent as the device worker sends it, writes exactly its field of the shown
// profile's record; slider moves that meet while the keyboard is busy become one write of the
// last position.
#include "lighting/LightingPanelState.h"

#include "device/SerialWorker.h"
#include "lighting/PanelChangeQueue.h"
#include "tests/integration/lighting/LightingLinkFixture.h"

#include <functional>
#include <future>

namespace tavrix::lighting {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One command-6 write as the keyboard received it.
struct Write {
    int offset;
    Bytes bytes;
    bool operator==(const Write&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Write& w) {
    out << "{" << w.offset << ":";
    for (auto b : w.bytes)
        out << " " << int(b);
    return out << "}";
}

class LightingPanelStateTest : public LightingLinkTest {
protected:
    void SetUp() override {
        LightingLinkTest::SetUp();
        putInfoBlock(infoBlock(0, {{0, 1}, {1, 8}, {2, 10}, {4, 17}, {5, 20}, {6, 19}}));
        factory = keyboard().area("lighting");
    }

    // Puts the keyboard's lighting back to what it was at the start of the test.
    void restoreLighting() {
        for (std::size_t p = 0; p < kOnBoardProfiles; ++p) {
            const auto first =
                factory.begin() + static_cast<std::ptrdiff_t>(p * kLightingRecordBytes);
            const Bytes record(first, first + kLightingRecordBytes);
            ASSERT_EQ(bridge.writeLightingMemory(
                          record, static_cast<std::uint16_t>(p * kLightingRecordBytes)),
                      1);
        }
    }

    // Reads the keyboard into the model and hands the result to the panel, as the device
    // worker and the window do; the panel switch is stored as `switchOn`.
    void readInto(int profile, bool switchOn) {
        restoreLighting();
        ASSERT_TRUE(model.setShownProfile(profile));
        const int result = model.readLighting(ReadVariant::Attach, {[=] { return switchOn; }, {}});
        ASSERT_EQ(result, 1);
        panel.takeSnapshot(snapshotOf(model, result, ReadVariant::Attach, switchOn));
        keyboard().clearFrameLog();
    }

    void send(std::optional<PanelChange> change) {
        if (change) model.change(change->change, change->argument);
    }

    // The command-6 writes since the last call; every bracket is checked to be 1 ... 2.
    std::vector<Write> writes() {
        std::vector<Write> list;
        bool open = false;
        for (const auto& f : keyboard().frameLog()) {
            if (f[3] == 1) {
                EXPECT_FALSE(open) << "a bracket opened inside another";
                open = true;
            } else if (f[3] == 2) {
                EXPECT_TRUE(open) << "a bracket closed that was not open";
                open = false;
            } else if (f[3] == 6) {
                EXPECT_TRUE(open) << "a lighting write outside a bracket";
                list.push_back({f[5] | (f[6] << 8), Bytes(f.begin() + 8, f.begin() + 8 + f[4])});
            }
        }
        EXPECT_FALSE(open) << "a bracket left open";
        keyboard().clearFrameLog();
        return list;
    }

    InfoBlockAccess info{bridge};
    LightingModel model{bridge, info};
    LightingPanelState panel;
    Bytes factory;
};

TEST_F(LightingPanelStateTest, EachControlWritesItsFieldOfTheShownProfile) {
    using Action = std::function<std::optional<PanelChange>(LightingPanelState&)>;
    struct Case {
        const char* name;
        int profile;
        Action action;
        std::vector<Write> expected;
    };
    // The keyboard's factory records: profile 0 mode 1, brightness 4, speed 2, multicolour on.
    const Case cases[] = {
        {"mode 10 writes only the mode", 0, [](auto& p) { return p.chooseModeAt(2); }, {{0, {10}}}},
        {"mode 8 also writes multicolour",
         0,
         [](auto& p) { return p.chooseModeAt(1); },
         {{0, {8}}, {4, {1}}}},
        {"mode 8 on profile 1", 1, [](auto& p) { return p.chooseMode(8); }, {{42, {8}}, {46, {1}}}},
        {"mode 17 writes only the mode", 0, [](auto& p) { return p.chooseMode(17); }, {{0, {17}}}},
        {"a listed mode the tool does not know", 0, [](auto& p) { return p.chooseModeAt(5); }, {}},
        {"a position past the list", 0, [](auto& p) { return p.chooseModeAt(6); }, {}},
        {"brightness 3", 0, [](auto& p) { return p.setBrightness(3); }, {{1, {3}}}},
        {"brightness to the value it has", 0, [](auto& p) { return p.setBrightness(4); }, {}},
        {"brightness out of range", 0, [](auto& p) { return p.setBrightness(6); }, {}},
        {"speed position 5 writes 0", 0, [](auto& p) { return p.setSpeedPosition(5); }, {{2, {0}}}},
        {"speed position 0 writes 5", 0, [](auto& p) { return p.setSpeedPosition(0); }, {{2, {5}}}},
        {"speed to the position it has", 0, [](auto& p) { return p.setSpeedPosition(3); }, {}},
        {"first direction", 0, [](auto& p) { return p.chooseDirection(0); }, {{3, {0xFF}}}},
        {"second direction", 2, [](auto& p) { return p.chooseDirection(1); }, {{87, {0}}}},
        {"multicolour toggled off", 0, [](auto& p) { return p.toggleMulticolour(); }, {{4, {0}}}},
        {"effect colour",
         0,
         [](auto& p) { return p.chooseColour(0x302010); },
         {{4, {0, 0x10, 0x20, 0x30}}}},
        {"report rate button 3", 1, [](auto& p) { return p.chooseReportRate(2); }, {{57, {2}}}},
        {"report rate out of range", 0, [](auto& p) { return p.chooseReportRate(4); }, {}},
        {"fixed colour blue", 0, [](auto& p) { return p.chooseFixedColour(3); }, {{17, {3}}}},
    };
    for (const Case& c : cases) {
        readInto(c.profile, true);
        send(c.action(panel));
        EXPECT_EQ(writes(), c.expected) << c.name;
        EXPECT_EQ(panel.state(),
                  [&] {
                      LightingState s = model.state();
                      s.panelOn = true;
                      return s;
                  }())
            << c.name << ": the panel and the model agree on what was sent";
    }
}

TEST_F(LightingPanelStateTest, TheStateFollowsEachControlAtOnce) {
    readInto(0, true);
    ASSERT_EQ(panel.mode(), 1);
    ASSERT_TRUE(panel.state().multicolour);
    panel.chooseMode(8);
    panel.setSpeedPosition(5);
    panel.chooseColour(0x0000FF);
    panel.chooseReportRate(3);
    EXPECT_EQ(panel.mode(), 8);
    EXPECT_EQ(panel.modePosition(), 1);
    EXPECT_EQ(panel.state().speed, 0);
    EXPECT_EQ(panel.speedPosition(), 5);
    EXPECT_FALSE(panel.state().multicolour) << "a colour switches multicolour off";
    EXPECT_EQ(panel.state().colour, 0x0000FFu);
    EXPECT_EQ(panel.state().reportRate, 3);
    // The toggle flips what the panel shows, not what was last read.
    ASSERT_EQ(panel.toggleMulticolour(), (PanelChange{LightingChange::Multicolour, 1}));
    ASSERT_EQ(panel.toggleMulticolour(), (PanelChange{LightingChange::Multicolour, 0}));
    EXPECT_TRUE(writes().empty()) << "the panel state alone sends nothing";
}

TEST_F(LightingPanelStateTest, RestoreDefaultsOnProfileTwoWrites35BytesAt84) {
    readInto(2, true);
    ASSERT_EQ(panel.mode(), 20);
    panel.chooseFixedColour(2);
    model.change(LightingChange::FixedColour, 2);
    writes();
    for (const PanelChange& c : panel.restoreDefaults())
        send(c);
    Bytes defaults(35, 0);
    const Bytes head = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(head.begin(), head.end(), defaults.begin());
    // Mode 1 is chosen as from the list (with the multicolour byte it shows), then the
    // default bytes go in one write.
    const std::vector<Write> expected = {{84, {1}}, {88, {1}}, {84, defaults}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(panel.mode(), 1);
    EXPECT_EQ(panel.state().brightness, 4);
    EXPECT_EQ(panel.state().speed, 2);
    EXPECT_EQ(panel.state().direction, 0);
    EXPECT_TRUE(panel.state().multicolour);
    EXPECT_EQ(panel.state().colour, kWhite);
    EXPECT_EQ(panel.state().reportRate, 0);
    EXPECT_EQ(panel.state().fixedColour, 0);
    const auto memory = keyboard().area("lighting");
    EXPECT_EQ(Bytes(memory.begin() + 84, memory.begin() + 119), defaults);
}

TEST_F(LightingPanelStateTest, RestoreDefaultsWithThePanelOffSendsNoLightingBytes) {
    readInto(2, false);
    ASSERT_FALSE(panel.panelOn());
    const LightingState before = panel.state();
    EXPECT_TRUE(panel.restoreDefaults().empty());
    EXPECT_EQ(panel.state(), before);
    EXPECT_TRUE(writes().empty());
}

TEST_F(LightingPanelStateTest, TheSwitchFollowsTheStoredValueOnAttachAndOnlyTurnsOnOtherwise) {
    readInto(0, true);
    EXPECT_TRUE(panel.panelOn());
    readInto(0, false);
    EXPECT_FALSE(panel.panelOn()) << "an attach read takes the stored value";

    panel.setPanelOn(true);
    const int result = model.readLighting(ReadVariant::Refresh, {[] { return false; }, {}});
    panel.takeSnapshot(snapshotOf(model, result, ReadVariant::Refresh, false));
    EXPECT_TRUE(panel.panelOn()) << "a refresh never turns the panel off";
    panel.setPanelOn(false);
    panel.takeSnapshot(snapshotOf(model, result, ReadVariant::Refresh, true));
    EXPECT_TRUE(panel.panelOn()) << "a refresh turns it on when stored on";
}

TEST_F(LightingPanelStateTest, AFailedInformationReadEmptiesTheListAndKeepsTheFields) {
    readInto(0, true);
    panel.setBrightness(1);
    const LightingState before = panel.state();
    shortWaits();
    keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 3);
    const int result = model.readLighting(ReadVariant::Refresh, {});
    ASSERT_EQ(result, -1);
    panel.takeSnapshot(snapshotOf(model, result, ReadVariant::Refresh, false));
    EXPECT_TRUE(panel.modeList().empty());
    EXPECT_EQ(panel.state(), before);
    EXPECT_EQ(panel.modePosition(), -1);
}

TEST_F(LightingPanelStateTest, ObserversHearEveryChange) {
    int heard = 0;
    panel.addObserver([&] { ++heard; });
    readInto(0, true);
    EXPECT_EQ(heard, 1);
    panel.setBrightness(2);
    panel.setBrightness(2); // unchanged: nothing to tell
    panel.setPanelOn(false);
    EXPECT_EQ(heard, 3);
}

// A drag over a keyboard that is busy: the worker is held while the window moves the slider
// through every position; the keyboard then gets one write of the last position, and a
// change of another kind keeps its place.
TEST_F(LightingPanelStateTest, SliderMovesWhileTheKeyboardIsBusyEndOnTheLastPosition) {
    readInto(0, true);
    PanelChangeQueue queue;
    device::SerialWorker worker;
    std::promise<void> release;
    worker.post([gate = release.get_future().share()] { gate.wait(); });
    int drains = 0;
    auto push = [&](std::optional<PanelChange> change) {
        if (!change || !queue.push(*change)) return;
        ++drains;
        worker.post([&] {
            for (const PanelChange& c : queue.drain())
                model.change(c.change, c.argument);
        });
    };
    const int positions[] = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0};
    for (int p : positions)
        push(panel.setBrightness(p));
    push(panel.chooseReportRate(1));
    for (int p : positions)
        push(panel.setSpeedPosition(5 - p));
    release.set_value();
    worker.waitIdle();

    EXPECT_EQ(drains, 1) << "one drain job for everything that waited";
    const std::vector<Write> expected = {{1, {0}}, {15, {1}}, {2, {0}}};
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(keyboard().area("lighting")[1], 0);
    EXPECT_EQ(panel.brightnessPosition(), 0);

    // With the worker idle again, the next move is sent on its own.
    push(panel.setBrightness(5));
    worker.waitIdle();
    EXPECT_EQ(drains, 2);
    EXPECT_EQ(writes(), (std::vector<Write>{{1, {5}}}));
}

} // namespace
} // namespace tavrix::lighting
