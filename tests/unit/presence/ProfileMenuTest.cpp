// The profile menu and buttons as data, the cache file's name, and the pending-changes state.
#include "profiles/OnBoardProfiles.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileMenu.h"
#include "tests/unit/profiles/TestDoubles.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrix {
namespace {

// `checkedPosition` is an index into the menu's items, where the separator takes position 1;
// profile 0 is therefore expected at position 2.
struct MenuCase {
    int active;
    std::size_t checkedPosition;
    const char* caption;
};

class ProfileMenuCheck : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ProfileMenuCheck, MarksTheActiveProfileOrTheDefaultItem) {
    const MenuCase c = GetParam();
    // Texts come back as their own keys, so the expected strings below are key names and do not
    // depend on a language.
    const testing::KeyEchoTexts texts;
    const ProfileMenu menu = rebuildProfileMenu(c.active, "$Profile0", texts);

    ASSERT_EQ(menu.items.size(), 5u);
    // The default item is 9000, the separator has id 0, and profile n has 9001 + n.
    const std::vector<int> ids = {9000, 0, 9001, 9002, 9003};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(menu.items[i].id, ids[i]);
        // Every position is compared, so this also proves that no second item is checked.
        EXPECT_EQ(menu.items[i].checked, i == c.checkedPosition) << "position " << i;
    }
    EXPECT_TRUE(menu.items[1].separator());
    EXPECT_EQ(menu.items[0].text, "DEFAULT_PROFILE_NAME");
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(menu.items[i].text, "$Profile0");
    EXPECT_EQ(menu.caption, c.caption);
    EXPECT_EQ(menu.tooltip, std::string("PROFILE_TIP") + c.caption);
}

// Active values outside 0 to 2 (here -1, 3 and 9) all select the default item.
INSTANTIATE_TEST_SUITE_P(Profiles, ProfileMenuCheck,
                         ::testing::Values(MenuCase{-1, 0, "DEFAULT_PROFILE_NAME"},
                                           MenuCase{0, 2, "$Profile0"},
                                           MenuCase{1, 3, "$Profile0"},
                                           MenuCase{2, 4, "$Profile0"},
                                           MenuCase{3, 0, "DEFAULT_PROFILE_NAME"},
                                           MenuCase{9, 0, "DEFAULT_PROFILE_NAME"}));

TEST(ProfileMenu, CommandsAndButtons) {
    // The profile is the command minus 9001, so 9000 gives -1, the default. That is a valid
    // choice, unlike nullopt, which says the command is not a profile command; 8999 and 9004 lie
    // just outside the range.
    const struct {
        int command;
        std::optional<int> profile;
    } commands[] = {{9000, -1}, {9001, 0}, {9002, 1}, {9003, 2},
                    {9004, std::nullopt}, {8999, std::nullopt}, {32776, std::nullopt}};
    for (const auto& c : commands)
        EXPECT_EQ(profileOfMenuCommand(c.command), c.profile) << c.command;

    // With the default profile, or a number past the last one, no button is pressed.
    EXPECT_EQ(profileButtonsPressed(-1), (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(profileButtonsPressed(0), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(profileButtonsPressed(2), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(profileButtonsPressed(3), (std::array<bool, 3>{false, false, false}));
}

TEST(ProfileCachePath, IsAlwaysProfileZeroInTheDataFolder) {
    EXPECT_EQ(profileCachePath("/home/u/.local/share/ZM402LX/", 0),
              "/home/u/.local/share/ZM402LX/$Profile0");
    // The profile number does not change the name, and a slash is added where the folder lacks
    // one.
    EXPECT_EQ(profileCachePath("/data", 2), "/data/$Profile0");
    EXPECT_EQ(profileDisplayName("/data/$Profile0"), "$Profile0");
    EXPECT_EQ(profileDisplayName("$Profile0"), "$Profile0");
}

TEST(PendingChanges, TellsTheApplyButtonOnlyOfChanges) {
    PendingChanges pending;
    std::vector<bool> told;
    pending.setListener([&](bool enabled) { told.push_back(enabled); });

    pending.set();
    pending.set(); // already pending: the button is already enabled
    EXPECT_TRUE(pending.pending());
    pending.clear();
    pending.clear();
    EXPECT_FALSE(pending.pending());
    // Four calls give two notices, because the listener hears only a change of state.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(PendingChanges, AnApplyClearsOnlyWhatItSent) {
    PendingChanges pending;
    pending.set();
    // The generation marks which edits a send covers; it has to be read when the copy is taken.
    const auto sent = pending.generation();
    EXPECT_TRUE(pending.clearIfUnchanged(sent));
    EXPECT_FALSE(pending.pending());

    pending.set();
    const auto copy = pending.generation();
    // This moves the generation on even though the state was already pending; otherwise the clear
    // below would drop an edit that was never sent.
    pending.set(); // an edit after the send took its copy
    EXPECT_FALSE(pending.clearIfUnchanged(copy));
    EXPECT_TRUE(pending.pending());
}

} // namespace
} // namespace tavrix
