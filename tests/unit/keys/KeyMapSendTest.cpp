/*
 * Runs encodeKeyMaps against a device that records its calls, and checks what reaches the
 * keyboard, in which order, and what the user is told. The fixture prepares four assignment
 * tables, a macro block builder and a macro lookup; each test changes one part of that input and
 * then calls send. The expected order is begin, the macro block, the key maps, end. Conditions
 * that rule out a send are expected to leave the device untouched, whereas a refused write does
 * not stop the later ones.
 */
#include "keys/KeyMapSend.h"

#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrix {
namespace {

// Records every write in order; results can be chosen per call.
class RecordingDevice : public KeyMapDevice {
public:
    // One shared log for all four operations, so a test can compare their relative order with a
    // single vector.
    std::vector<std::string> calls;
    std::vector<std::uint8_t> macroBlock;
    std::vector<std::pair<int, KeyMapBlock>> keyMaps;
    int macroResult = 1;
    std::vector<int> keyMapResults; // per key map write, 1 when not given

    int beginAccess() override {
        calls.push_back("begin");
        return 1;
    }
    int writeMacroMemory(std::span<const std::uint8_t> block) override {
        calls.push_back("macros");
        macroBlock.assign(block.begin(), block.end());
        return macroResult;
    }
    int writeKeyMap(int profile, std::span<const std::uint8_t, kKeyMapBlockBytes> map) override {
        calls.push_back("map " + std::to_string(profile));
        // Stored in decoded form, so that tests can pick an entry by position instead of computing
        // byte offsets.
        keyMaps.emplace_back(profile, readKeyMapBlock(map));
        // The map was just appended, so this is the index of the current write. keyMapResults
        // therefore goes by order of writing, not by profile number.
        const std::size_t i = keyMaps.size() - 1;
        return i < keyMapResults.size() ? keyMapResults[i] : 1;
    }
    int endAccess() override {
        calls.push_back("end");
        return 1;
    }
};

class KeyMapSend : public ::testing::Test {
protected:
    std::array<AssignmentTable, 4> tables;
    RecordingDevice device;
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    // Stays empty when the send is turned down before a block is built, which the space tests rely
    // on.
    std::vector<bool> blockRequests; // the withNames argument of each build
    KeyMapSendInput input;

    void SetUp() override {
        for (std::size_t p = 0; p < tables.size(); ++p) {
            resetAssignmentTable(tables[p]);
            // Profile p turns Esc into key p+1's usage, so each map is recognisable.
            tables[p][0x01] = {AssignmentKind::SingleKey, 0, static_cast<std::uint32_t>(0x02 + p),
                               0, 0};
        }
        // Row 0x1E is the A key. Its record holds the macro's id, 42, which the lookup below turns
        // into list position 4.
        tables[1][0x1E] = {AssignmentKind::PlayMacro, 1, 42, 0, 0};
        texts.texts = {{"EXTRA_MACRO_TOO_LONG", "too long"},
                       {"EXTRA_PROFILE_SPACE_TIGHT", "names left out"}};
        texts.missing = "#Error";
        input.tables = tables;
        input.defaults = &builtInDefaultMatrix();
        input.activeProfile = 1;
        // In order: bytes needed with names, bytes needed without them, and bytes the keyboard
        // has. With 34 of 1024 the default input sends names and shows no message.
        input.macroSpace = {34, 30, 1024};
        // Length and filler both reveal which form was built: 34 bytes of 0xAA with names, 30
        // bytes of 0xBB without.
        input.buildMacroBlock = [this](bool withNames) {
            blockRequests.push_back(withNames);
            return std::optional<std::vector<std::uint8_t>>(
                std::vector<std::uint8_t>(withNames ? 34 : 30, withNames ? 0xAA : 0xBB));
        };
        input.macroIndexOfId = [](std::uint32_t id) -> std::size_t { return id == 42 ? 4 : 0; };
    }

    bool send(bool all) { return encodeKeyMaps(all, input, device, prompts, texts); }
};

TEST_F(KeyMapSend, ActiveProfileOnlyWritesMacrosThenItsMapInsideTheBracket) {
    EXPECT_TRUE(send(false));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "macros", "map 1", "end"}));
    EXPECT_EQ(device.macroBlock, std::vector<std::uint8_t>(34, 0xAA));
    ASSERT_EQ(device.keyMaps.size(), 1u);
    // Position 8 is Esc. Profile 1 maps it to key code 0x02 + 1 = 0x03, whose usage is 0x1F.
    EXPECT_EQ(device.keyMaps[0].second[8], (KeyMapEntry{2, 2, 0x1F})); // Esc -> 2
    EXPECT_EQ(device.keyMaps[0].second[19], (KeyMapEntry{5, 1, 4}));   // A plays macro 42
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(KeyMapSend, AllProfilesWritesZeroOneTwoButNeverTableThree) {
    // Table 3 belongs to no profile that is sent, so even a changed record there must not lead to
    // a fourth map.
    tables[3][0x01] = {AssignmentKind::Disabled, 0, 0, 0, 0};
    EXPECT_TRUE(send(true));
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"begin", "macros", "map 0", "map 1", "map 2", "end"}));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(device.keyMaps[static_cast<std::size_t>(p)].second[8],
                  (KeyMapEntry{2, 2, static_cast<std::uint8_t>(0x1E + p)}));
}

struct SpaceCase {
    const char* what;
    MacroSpace space;
    bool sends;
    bool withNames;
};

// KeyMapSend already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class MacroSpaceRule : public KeyMapSend, public ::testing::WithParamInterface<SpaceCase> {};

TEST_P(MacroSpaceRule, DecidesWhetherAndHowTheMacrosGo) {
    const SpaceCase c = GetParam();
    input.macroSpace = c.space;
    EXPECT_EQ(send(false), c.sends) << c.what;
    if (!c.sends) {
        // The space decision precedes both building the block and opening access, so a send that
        // cannot fit leaves no partial state on the keyboard.
        EXPECT_TRUE(device.calls.empty()) << c.what;
        EXPECT_TRUE(blockRequests.empty()) << c.what;
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"too long"});
        return;
    }
    ASSERT_EQ(blockRequests.size(), 1u);
    EXPECT_EQ(blockRequests[0], c.withNames) << c.what;
    if (c.withNames) {
        EXPECT_TRUE(prompts.messages.empty()) << c.what;
    } else {
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"names left out"});
    }
}

// The sizes are compared inclusively: 1024 of 1024 still fits and 1025 does not. In the third case
// the names take (200 + 300) * 2 = 1000 bytes, so 1828 is too much while the bare 828 fits.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroSpaceRule,
    ::testing::Values(SpaceCase{"everything fits", {34, 30, 1024}, true, true},
                      SpaceCase{"names fit exactly", {1024, 30, 1024}, true, true},
                      SpaceCase{"two macros of 100 actions with names of 200 and 300 units",
                                {828 + 1000, 828, 1024},
                                true,
                                false},
                      SpaceCase{"bare block fits exactly", {1025, 1024, 1024}, true, false},
                      SpaceCase{"too long even without names", {1100, 1025, 1024}, false, false},
                      SpaceCase{"no macro memory at all", {16, 16, 0}, false, false}));

TEST_F(KeyMapSend, UnknownActiveProfileWritesNothing) {
    // Valid profiles are 0 to 2, so -1 and 3 lie just outside either end.
    for (int profile : {-1, 3, 255}) {
        input.activeProfile = profile;
        EXPECT_FALSE(send(false)) << profile;
    }
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(KeyMapSend, TooFewTablesForTheTargetsWritesNothing) {
    // Sending all profiles needs tables 0 to 2, but the span now ends after table 1. The check
    // concerns just the profiles being sent, which is why the single send below succeeds.
    input.tables = std::span<const AssignmentTable>(tables.data(), 2);
    EXPECT_FALSE(send(true));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(send(false)); // profile 1 is there
}

TEST_F(KeyMapSend, MacroBlockThatCannotBeBuiltWritesNothing) {
    // An empty optional means the block could not be built. Building comes before beginAccess, so
    // not even "begin" is logged.
    input.buildMacroBlock = [](bool) { return std::optional<std::vector<std::uint8_t>>(); };
    EXPECT_FALSE(send(false));
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(KeyMapSend, AnyRefusedKeyMapFailsTheSendButTheRestIsStillWritten) {
    // The failure comes first and successes follow, which catches a send that reports the last
    // result alone.
    device.keyMapResults = {-2, 1, 1};
    EXPECT_FALSE(send(true));
    EXPECT_EQ(device.calls.size(), 6u);
    EXPECT_EQ(device.calls.back(), "end");

    RecordingDevice lastFails;
    // The reverse order, with 0 instead of a negative number: a result of 0 counts as a refusal
    // too.
    lastFails.keyMapResults = {1, 1, 0};
    EXPECT_FALSE(encodeKeyMaps(true, input, lastFails, prompts, texts));
}

TEST_F(KeyMapSend, RefusedMacroBlockFailsTheSendEvenWhenTheMapsGoThrough) {
    device.macroResult = -102;
    EXPECT_FALSE(send(false));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"begin", "macros", "map 1", "end"}));
}

TEST_F(KeyMapSend, NamesDroppedWarningFollowsTheWritesEvenWhenTheyFail) {
    // 2000 bytes exceed the 1024 available but 900 do not, so the bare block goes out and the
    // warning is due whatever the key map write returns.
    input.macroSpace = {2000, 900, 1024};
    device.keyMapResults = {0};
    EXPECT_FALSE(send(false));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"names left out"});
}

TEST_F(KeyMapSend, MissingFactoryMapOrBuilderIsAFailureNotACrash) {
    input.defaults = nullptr;
    EXPECT_FALSE(send(false));
    // Restored so that the second failure can come from the empty builder alone.
    input.defaults = &builtInDefaultMatrix();
    input.buildMacroBlock = nullptr;
    EXPECT_FALSE(send(false));
    EXPECT_TRUE(device.calls.empty());
}

} // namespace
} // namespace tavrix
