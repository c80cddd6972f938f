// The lighting model over the in-process virtual keyboard: the read-all over a mode list with
// gaps, what a failed read leaves, and the frames each change sends.
#include "lighting/LightingModel.h"

#include "tests/integration/lighting/LightingLinkFixture.h"

namespace tavrix::lighting {
namespace {

using Fault = VirtualKeyboard::FaultKind;
using Bytes = std::vector<std::uint8_t>;

// Drives the model against a keyboard whose information block and lighting memory the tests set
// up. The helpers clear the frame log as they go, so a test compares only the frames of the step
// it just ran.
class LightingModelTest : public LightingLinkTest {
protected:
    void SetUp() override {
        // The base must run first: it brings the bridge up, and `putInfoBlock` sends through that
        // bridge.
        LightingLinkTest::SetUp();
        // Modes sit in slots 0, 2, 5 and 31 with zeros between them, so position in the list and
        // slot number differ.
        putInfoBlock(infoBlock(0, {{0, 1}, {1, 0}, {2, 3}, {5, 20}, {31, 8}}));
    }

    // Writes `bytes` into the keyboard's lighting memory at `offset` and forgets the frames.
    void putLighting(std::uint16_t offset, Bytes bytes) {
        ASSERT_EQ(bridge.writeLightingMemory(bytes, offset), 1);
        keyboard().clearFrameLog();
    }

    // A received frame reduced to what the tests compare. The defaulted equality lets whole lists
    // of frames be checked at once.
    struct SentFrame {
        int command;
        int length;
        int offset;
        Bytes payload; // the length's bytes
        bool operator==(const SentFrame&) const = default;
    };

    // Returns the frames since the last clear and empties the log, so a call also serves to
    // discard frames nobody needs to check.
    std::vector<SentFrame> sent() {
        std::vector<SentFrame> list;
        for (const auto& f : keyboard().frameLog()) {
            const int length = f[4];
            // Only command 6 is treated as carrying data. In a read the length byte is the number
            // of bytes asked for, so its payload is left empty.
            const int payloadBytes = f[3] == 6 ? length : 0;
            list.push_back({f[3], length, f[5] | (f[6] << 8),
                            Bytes(f.begin() + 8, f.begin() + 8 + payloadBytes)});
        }
        keyboard().clearFrameLog();
        return list;
    }

    // Must stay above `model`: members are built in declaration order and the model takes a
    // reference to a finished object.
    InfoBlockAccess info{bridge};
    LightingModel model{bridge, info};
};

TEST_F(LightingModelTest, ReadAllOverAModeListWithGaps) {
    // Profile 1's record starts at 42. The bytes are mode, brightness, speed, direction, the
    // multicolour flag and three colour bytes with the lowest first, so 0x10, 0x20, 0x30 read back
    // as 0x302010.
    putLighting(42, {14, 5, 1, 0xFF, 0, 0x10, 0x20, 0x30});
    // Record bytes 15, 17 and 19 are the report rate, fixed colour and trigger; 7 and 9 are
    // deliberately out of range.
    putLighting(42 + 15, {7, 0, 9, 0, 1});
    ASSERT_TRUE(model.setShownProfile(1));
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);

    EXPECT_EQ(model.modeList().modes(), (std::vector<int>{1, 3, 20, 8}));
    // Positions count only filled slots: mode 3 is in slot 2 but at position 1, and mode 8 is in
    // slot 31 but at position 3.
    EXPECT_EQ(model.modeList().listPosition(3), 1);
    EXPECT_EQ(model.modeList().listPosition(8), 3);
    EXPECT_TRUE(model.supportsMode(20));
    EXPECT_FALSE(model.supportsMode(2));

    // The information block is read before the bracket of commands 1 and 2. Inside it come three
    // reads of 56 bytes at 0, 42 and 84; records are 42 bytes apart, so each read runs on past its
    // own record.
    const std::vector<SentFrame> expected = {{3, 44, 0, {}},  {1, 0, 0, {}},   {5, 56, 0, {}},
                                             {5, 56, 42, {}}, {5, 56, 84, {}}, {2, 0, 0, {}}};
    EXPECT_EQ(sent(), expected);

    // The keyboard's factory records: profile 0 mode 1, profile 2 mode 20.
    EXPECT_EQ(model.record(0).mode(), 1);
    EXPECT_EQ(model.record(2).mode(), 20);
    const LightingState& s = model.state();
    EXPECT_EQ(s.mode, 14);
    EXPECT_EQ(s.brightness, 5);
    EXPECT_EQ(s.speed, 1);
    EXPECT_EQ(s.direction, 0xFF);
    EXPECT_FALSE(s.multicolour);
    EXPECT_EQ(s.colour, 0x302010u);
    EXPECT_EQ(s.reportRate, 3) << "a stored 7 shows as the last index";
    EXPECT_EQ(s.fixedColour, 0) << "a stored 9 shows as red";
    EXPECT_EQ(s.trigger, 1);
}

TEST_F(LightingModelTest, AFailedInformationReadStopsAndKeepsThePanel) {
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);
    const LightingState before = model.state();
    keyboard().clearFrameLog();
    shortWaits();
    keyboard().injectFault(Fault::NoReply, 3);
    int deviceResult = 1;
    // The model itself reports just -1; the cause, here a timeout, comes through `deviceResult`.
    EXPECT_EQ(model.readLighting(ReadVariant::Refresh, {}, &deviceResult), -1);
    EXPECT_EQ(deviceResult, -2);
    // The mode list is emptied while the panel state stays, so no mode counts as supported after
    // the failure.
    EXPECT_TRUE(model.modeList().empty());
    EXPECT_FALSE(model.supportsMode(1));
    EXPECT_EQ(model.state(), before);
    EXPECT_EQ(commands(), (std::vector<int>{3, 3, 3})) << "nothing but the information read";
}

TEST_F(LightingModelTest, AFailedRecordReadKeepsThatRecordInsteadOfAnotherProfilesBytes) {
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);
    ASSERT_EQ(model.record(1).mode(), 2);
    // New bytes for profiles 0 and 1 make the outcomes distinct: record 1 would show 10 if its
    // read had counted, 9 if it took over profile 0's bytes, and 2 if it was kept.
    putLighting(0, {9});
    putLighting(42, {10});
    // Information block, command 1 and the first record read pass; the second record's three
    // tries are rejected.
    keyboard().injectFault(Fault::StatusFE, 3, 3);
    int deviceResult = 1;
    EXPECT_EQ(model.readLighting(ReadVariant::Refresh, {}, &deviceResult), -1);
    EXPECT_EQ(deviceResult, -103);
    EXPECT_EQ(model.record(0).mode(), 9);
    EXPECT_EQ(model.record(1).mode(), 2) << "kept, not profile 0's bytes";
    EXPECT_EQ(model.record(2).mode(), 20);
}

// Checks two rules together. An attach read takes the panel switch from the stored setting, while
// a refresh can turn it on but never off. User modes are reloaded only on an attach read when the
// keyboard offers mode 20.
TEST_F(LightingModelTest, AttachReadReloadsUserModesInsideTheBracketWhenModeTwentyIsOffered) {
    struct Case {
        const char* name;
        ReadVariant variant;
        bool offersUserMode;
        bool stored;
        bool panelBefore;
        int reloads;
        bool panelAfter;
    };
    const Case cases[] = {
        {"attach", ReadVariant::Attach, true, false, true, 1, false},
        {"attach without mode 20", ReadVariant::Attach, false, true, false, 0, true},
        {"refresh keeps on", ReadVariant::Refresh, true, false, true, 0, true},
        {"refresh turns on", ReadVariant::Refresh, true, true, false, 0, true},
    };
    for (const Case& c : cases) {
        putInfoBlock(c.offersUserMode ? infoBlock(0, {{0, 1}, {7, 20}}) : infoBlock(0, {{0, 1}}));
        // Bring the switch to its starting state through the refresh rule.
        if (c.panelBefore) {
            // A refresh with a stored "on" always ends on, and the attach below with a stored
            // "off" always ends off, so each row starts from a known switch whatever the previous
            // row left.
            ASSERT_EQ(model.readLighting(ReadVariant::Refresh, {[] { return true; }, {}}), 1);
        } else {
            ASSERT_EQ(model.readLighting(ReadVariant::Attach, {[] { return false; }, {}}), 1);
        }
        ASSERT_EQ(model.state().panelOn, c.panelBefore) << c.name;
        keyboard().clearFrameLog();

        int reloads = 0;
        std::vector<int> commandsAtReload;
        // The first hook answers whether the switch is stored as on; the second runs on a reload
        // and records which commands the keyboard had seen by then.
        ReadHooks hooks{[&] { return c.stored; },
                        [&] {
                            ++reloads;
                            commandsAtReload = commands();
                        }};
        ASSERT_EQ(model.readLighting(c.variant, hooks), 1) << c.name;
        EXPECT_EQ(reloads, c.reloads) << c.name;
        if (c.reloads) {
            // The reload falls after command 1 has opened the bracket and before the first record
            // is read.
            EXPECT_EQ(commandsAtReload, (std::vector<int>{3, 1})) << c.name;
        }
        EXPECT_EQ(model.state().panelOn, c.panelAfter) << c.name;
    }
}

TEST_F(LightingModelTest, ChangesSendOneBracketAtTheShownProfilesRecord) {
    ASSERT_TRUE(model.setShownProfile(2));
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);
    keyboard().clearFrameLog();

    ChangeOutcome outcome = model.change(LightingChange::Mode, 8);
    EXPECT_EQ(outcome.status, PlanStatus::Write);
    EXPECT_EQ(outcome.deviceResult, 1);
    // Profile 2's record starts at 2 * 42 = 84, so the mode goes to 84 and the multicolour flag,
    // record byte 4, to 88.
    std::vector<SentFrame> expected = {
        {1, 0, 0, {}}, {6, 1, 84, {8}}, {6, 1, 88, {1}}, {2, 0, 0, {}}};
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(model.state().mode, 8);
    EXPECT_EQ(model.record(2).mode(), 20) << "stored records change only by a read";

    outcome = model.change(LightingChange::EffectColour, 0x563412);
    // The flag and the colour travel as one write of four bytes at 88: a 0 to turn multicolour
    // off, then 0x563412 with its lowest byte first.
    expected = {{1, 0, 0, {}}, {6, 4, 88, {0, 0x12, 0x34, 0x56}}, {2, 0, 0, {}}};
    EXPECT_EQ(sent(), expected);
    EXPECT_FALSE(model.state().multicolour);
    EXPECT_EQ(model.state().colour, 0x563412u);

    // The brightness the panel keeps is the factory 4: moving to 4 sends nothing.
    EXPECT_EQ(model.change(LightingChange::Brightness, 4).status, PlanStatus::Unchanged);
    EXPECT_TRUE(sent().empty());
    // The value 5 given to the change is not what is stored: byte 0 goes to 86, and the panel
    // keeps 0 as well.
    EXPECT_EQ(model.change(LightingChange::Speed, 5).status, PlanStatus::Write);
    expected = {{1, 0, 0, {}}, {6, 1, 86, {0}}, {2, 0, 0, {}}};
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(model.state().speed, 0);

    EXPECT_EQ(model.change(LightingChange::Mode, 19).status, PlanStatus::NothingToWrite);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(model.state().mode, 19) << "the panel shows the choice, with nothing to send";
    EXPECT_EQ(model.change(LightingChange::Mode, 8).status, PlanStatus::Write);
    sent();

    const auto memory = keyboard().area("lighting");
    // The sum of all steps: mode 8, brightness 4 never rewritten, speed 0, direction 0, the flag
    // still 0 after the second switch to mode 8, then the first two colour bytes.
    EXPECT_EQ(Bytes(memory.begin() + 84, memory.begin() + 91), (Bytes{8, 4, 0, 0, 0, 0x12, 0x34}));
}

TEST_F(LightingModelTest, DefaultsOnProfileTwoWrite35BytesAt84AndLeaveTheRest) {
    ASSERT_TRUE(model.setShownProfile(2));
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);
    // Marks the last seven bytes of the record, 119 to 125, to show that the defaults stop after
    // 35 bytes.
    putLighting(84 + 35, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    ASSERT_EQ(model.change(LightingChange::Defaults, 0).status, PlanStatus::Write);
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 3u);
    Bytes defaults = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    // Eight bytes are given and 27 zeros follow, so old values further along in the written part
    // are cleared too.
    defaults.resize(35, 0);
    EXPECT_EQ(frames[1], (SentFrame{6, 35, 84, defaults}));
    const auto memory = keyboard().area("lighting");
    EXPECT_EQ(Bytes(memory.begin() + 84, memory.begin() + 119), defaults);
    EXPECT_EQ(Bytes(memory.begin() + 119, memory.end()),
              (Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(model.state().mode, 1);
    EXPECT_EQ(model.state().reportRate, 0);
    EXPECT_TRUE(model.state().multicolour);
}

TEST_F(LightingModelTest, AWriteTheKeyboardRefusedIsReportedButThePanelFollowsTheUser) {
    ASSERT_EQ(model.readLighting(ReadVariant::Refresh), 1);
    keyboard().clearFrameLog();
    keyboard().injectFault(Fault::StatusFF, 3, 1); // command 1 passes, command 6 is rejected
    const ChangeOutcome outcome = model.change(LightingChange::ReportRate, 1);
    EXPECT_EQ(outcome.status, PlanStatus::Write);
    EXPECT_EQ(outcome.deviceResult, -102);
    EXPECT_EQ(model.state().reportRate, 1);
    // Byte 15 of profile 0's record still holds the factory 3, while the panel already shows the 1
    // the user chose.
    EXPECT_EQ(keyboard().area("lighting")[15], 3);
}

TEST_F(LightingModelTest, WriteFieldRefusesBytesThatLeaveTheRecord) {
    // One byte over the 35 that the defaults write sends in a single field.
    const Bytes tooMany(36, 0);
    const Bytes two = {1, 2};
    EXPECT_EQ(model.writeField(0, tooMany), device::kResultBadLength);
    // Two bytes at 41 would end at 43, one past the 42-byte record and so inside the next
    // profile's; at 40 they end exactly at 42 and are accepted.
    EXPECT_EQ(model.writeField(41, two), device::kResultBadLength);
    EXPECT_EQ(model.writeField(0, {}), device::kResultBadLength);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(model.writeField(40, two), 1);
    // Entry 0 is the opening command 1, so the write itself is entry 1.
    EXPECT_EQ(sent().at(1), (SentFrame{6, 2, 40, two}));
}

} // namespace
} // namespace tavrix::lighting
