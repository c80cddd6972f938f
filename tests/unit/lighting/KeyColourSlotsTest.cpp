// The colour slot of every on-screen key, the walk order, and when a click paints.
#include "lighting/KeyColourSlots.h"

#include "lighting/DeviceInfoBlock.h"
#include "lighting/KeyColours.h"
#include "lighting/LightingState.h"
#include "lighting/ModeList.h"

#include <gtest/gtest.h>
#include <set>

namespace tavrix::lighting {
namespace {

// Goes from control id to walk index to slot. An unknown id gives -1, which cannot be mistaken for
// a slot because slots start at 0.
int slotOf(int id) {
    const int index = onScreenKeyIndex(id);
    return index < 0 ? -1 : onScreenKeys()[static_cast<std::size_t>(index)].slot;
}

TEST(KeyColourSlotsTest, KeysLightTheirPlaceInTheMatrix) {
    struct Case {
        const char* key;
        int id;
        int slot;
    };
    // The D keys are worth separate rows because their slots do not form one run: D1 is 13, D2 is
    // 17 and D6 is 75. G1 and G9 both expect 125, the slot shared by the macro keys.
    for (Case c : {Case{"Esc", 1022, 0},         Case{"F1", 1010, 1},
                   Case{"F7", 1023, 7},          Case{"Pause", 1093, 16},
                   Case{"keypad -", 1107, 41},   Case{"backslash", 1042, 55},
                   Case{"Enter", 1070, 76},      Case{"K45", 1199, 85},
                   Case{"Up", 1103, 99},         Case{"keypad Enter", 1118, 104},
                   Case{"Space", 1090, 108},     Case{"Fn", 1174, 110},
                   Case{"right Win", 1087, 116}, Case{"Right", 1102, 121},
                   Case{"keypad .", 1119, 124},  Case{"G1", 1000, 125},
                   Case{"G9", 1143, 125},        Case{"D1", 1016, 13},
                   Case{"D2", 1017, 17},         Case{"D5", 1020, 20},
                   Case{"D6", 1021, 75}})
        EXPECT_EQ(slotOf(c.id), c.slot) << c.key;
}

TEST(KeyColourSlotsTest, OnlyTheMacroKeysShareASlot) {
    std::set<int> slots;
    std::set<int> ids;
    int macroKeys = 0;
    for (const OnScreenKey& key : onScreenKeys()) {
        // insert() reports false in second when the value was already there, so a duplicate fails
        // at the key that repeats it.
        EXPECT_TRUE(ids.insert(key.id).second) << "twice: " << key.id;
        EXPECT_GE(key.slot, 0);
        EXPECT_LT(key.slot, kColourSlots);
        if (key.kind == OnScreenKeyKind::MacroKey) {
            EXPECT_EQ(key.slot, kMacroKeySlot);
            ++macroKeys;
            // Macro keys leave before the uniqueness check, which the second of them would
            // otherwise fail.
            continue;
        }
        EXPECT_TRUE(slots.insert(key.slot).second) << "slot " << key.slot << " of " << key.id;
    }
    EXPECT_EQ(macroKeys, 9);
    // The set holds only slots of other kinds, so a count of zero shows that no such key uses the
    // macro keys' slot.
    EXPECT_EQ(slots.count(kMacroKeySlot), 0u);
}

TEST(KeyColourSlotsTest, WalkOrderIsKeyButtonsThenExtraKeysThenMacroKeysThenFn) {
    const auto keys = onScreenKeys();
    // Must stop the test on failure, since the checks below index up to keys[120], the last of 121
    // entries.
    ASSERT_EQ(keys.size(), 105u + 6u + 9u + 1u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The bounds are running totals: 105 key buttons, then extra keys at 105 to 110, macro
        // keys at 111 to 119, and Fn alone at 120.
        const OnScreenKeyKind expected = i < 105   ? OnScreenKeyKind::Ordinary
                                         : i < 111 ? OnScreenKeyKind::Extra
                                         : i < 120 ? OnScreenKeyKind::MacroKey
                                                   : OnScreenKeyKind::Fn;
        EXPECT_EQ(keys[i].kind, expected) << i;
    }
    // The key-button list starts with A, B, C and ends with K45.
    EXPECT_EQ(keys[0].id, 1058);
    EXPECT_EQ(keys[1].id, 1075);
    EXPECT_EQ(keys[2].id, 1073);
    EXPECT_EQ(keys[104].id, 1199);
    EXPECT_EQ(keys[111].id, 1000);
    EXPECT_EQ(keys[120].id, 1174);
}

TEST(KeyColourSlotsTest, OtherControlsAreNoOnScreenKeys) {
    // The second part of Enter, the bank indicator, Apply and the mode list.
    for (int id : {1057, 1128, 1006, 1146, 0, -1})
        EXPECT_EQ(onScreenKeyIndex(id), -1) << id;
}

// The nine macro keys share one slot, so a colour stored there could not belong to a single key.
// Fn has a kind of its own but still a slot of its own, and stays paintable.
TEST(KeyColourSlotsTest, EveryKindButTheMacroKeysIsPaintable) {
    EXPECT_TRUE(isPaintable(OnScreenKeyKind::Ordinary));
    EXPECT_TRUE(isPaintable(OnScreenKeyKind::Extra));
    EXPECT_TRUE(isPaintable(OnScreenKeyKind::Fn));
    EXPECT_FALSE(isPaintable(OnScreenKeyKind::MacroKey));
}

TEST(KeyPaintingActiveTest, OnlyWithThePanelOnAndTheListShowingTheUserMode) {
    DeviceInfoBlock withUserMode;
    withUserMode.bytes[kInfoModeListStart] = 5;
    // Mode 20 sits behind two empty slots, so finding it also depends on the list skipping gaps.
    withUserMode.bytes[kInfoModeListStart + 3] = 20;
    DeviceInfoBlock withoutUserMode;
    withoutUserMode.bytes[kInfoModeListStart] = 5;
    struct Case {
        const char* what;
        bool panelOn;
        int mode;
        bool listHasUserMode;
        bool paints;
    };
    // The first row meets all three conditions; each later row breaks exactly one of them, so a
    // failing row points to the condition that was ignored.
    for (Case c : {Case{"mode 20, panel on", true, 20, true, true},
                   Case{"mode 5, panel on", true, 5, true, false},
                   Case{"mode 20, panel off", false, 20, true, false},
                   Case{"mode 20 not listed", true, 20, false, false}}) {
        LightingState state;
        state.panelOn = c.panelOn;
        state.mode = c.mode;
        ModeList list;
        // The list is filled separately from the state, so the state can name mode 20 while the
        // list lacks it, as in the last row.
        list.fill(c.listHasUserMode ? withUserMode : withoutUserMode);
        EXPECT_EQ(keyPaintingActive(state, list), c.paints) << c.what;
    }
}

} // namespace
} // namespace tavrix::lighting
