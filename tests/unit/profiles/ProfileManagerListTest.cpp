// The profile manager's rows, its single tick, what Apply stores and the state the profile
// switch reads while the manager is open.
#include "profiles/ProfileManagerList.h"

#include "profiles/ProfileManagerState.h"
#include "tests/support/MemorySettings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrix {
namespace {

// A path and the two parts expected from it. The folder keeps its trailing separator, so folder
// and name can be joined without adding one.
struct RowCase {
    const char* path;
    const char* name;
    const char* folder;
};

class ProfileRowFromPathTest : public ::testing::TestWithParam<RowCase> {};

// Only the last extension is cut off, so "my.game.fwc" gives "my.game". A dot at the start of the
// name does not begin an extension, so ".hidden" stays whole. A bare file name gives an empty
// folder.
TEST_P(ProfileRowFromPathTest, NameWithoutExtensionAndFolderWithItsSeparator) {
    const RowCase c = GetParam();
    const ProfileListRow row = profileRowFromPath(c.path);
    EXPECT_EQ(row.name, c.name);
    EXPECT_EQ(row.folder, c.folder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRowFromPathTest,
                         ::testing::Values(RowCase{"/home/a/.local/share/ZM402LX/$Profile0",
                                                   "$Profile0", "/home/a/.local/share/ZM402LX/"},
                                           RowCase{"/data/game.fwc", "game", "/data/"},
                                           RowCase{"/data/my.game.fwc", "my.game", "/data/"},
                                           RowCase{"/data/.hidden", ".hidden", "/data/"},
                                           RowCase{"bare.fwc", "bare", ""},
                                           RowCase{"/top", "top", "/"}));

TEST(ProfileRowPathTest, AppendsTheBackupExtensionToFolderAndName) {
    // The extension is added to every row, so a row made from the extensionless "$Profile0" does
    // not give its original path back. Paths ending in ".fwc", as in the next check, do survive
    // the round trip.
    EXPECT_EQ(profileRowPath({"$Profile0", "/d/ZM402LX/"}), "/d/ZM402LX/$Profile0.fwc");
    EXPECT_EQ(profileRowPath(profileRowFromPath("/d/x.fwc")), "/d/x.fwc");
}

TEST(ProfileManagerListTest, OpensWithThreeOnBoardRowsAndTheActiveOneTicked) {
    ProfileManagerList list;
    list.fillOnBoard("/d/$Profile0", 1);
    ASSERT_EQ(list.rows().size(), 3u);
    for (const ProfileListRow& row : list.rows())
        EXPECT_EQ(row, (ProfileListRow{"$Profile0", "/d/"}));
    EXPECT_EQ(list.ticked(), 1);

    // An index outside 0 to 2 leaves no row ticked. The first round also shows that a new fill
    // drops the tick set before it.
    for (int unknown : {-1, 3, 7}) {
        list.fillOnBoard("/d/$Profile0", unknown);
        EXPECT_EQ(list.ticked(), -1) << unknown;
    }
}

// The tick is kept as an index and must be adjusted on each removal. Of four rows, row 2 is
// ticked; removing row 0 makes it row 1, removing the extra row behind it changes nothing, and
// removing row 1 itself gives -1.
TEST(ProfileManagerListTest, TheTickFollowsItsRowThroughRemovals) {
    ProfileManagerList list;
    list.fillOnBoard("/d/$Profile0", 2);
    list.append({"extra", "/e/"});
    EXPECT_TRUE(list.remove(0)); // a row above the tick: the tick moves up with its row
    EXPECT_EQ(list.ticked(), 1);
    EXPECT_TRUE(list.remove(2)); // a row below: unchanged
    EXPECT_EQ(list.ticked(), 1);
    EXPECT_TRUE(list.remove(1)); // the ticked row itself: no tick left
    EXPECT_EQ(list.ticked(), -1);
    // An index outside the list is refused and leaves the rows as they were.
    EXPECT_FALSE(list.remove(5));
    EXPECT_FALSE(list.remove(-1));
    EXPECT_EQ(list.rows().size(), 1u);
}

TEST(ProfileManagerListTest, OneTickAtATime) {
    ProfileManagerList list;
    list.fillOnBoard("/d/$Profile0", 0);
    EXPECT_TRUE(list.tick(2));
    EXPECT_EQ(list.ticked(), 2);
    // -1 is a valid argument that clears the tick. Other indexes outside the rows return false and
    // change nothing.
    EXPECT_TRUE(list.tick(-1));
    EXPECT_EQ(list.ticked(), -1);
    EXPECT_FALSE(list.tick(3));
    EXPECT_FALSE(list.tick(-2));
    EXPECT_EQ(list.ticked(), -1);
}

// The choice depends on the row index alone: 0 to 2 are on-board, -1 means nothing is ticked, and
// higher rows are other files.
TEST(ProfileChoiceTest, OnlyTheFirstThreeRowsAreOnBoardProfiles) {
    EXPECT_EQ(classifyProfileChoice(-1), ProfileChoice::None);
    EXPECT_EQ(classifyProfileChoice(0), ProfileChoice::OnBoard);
    EXPECT_EQ(classifyProfileChoice(2), ProfileChoice::OnBoard);
    EXPECT_EQ(classifyProfileChoice(3), ProfileChoice::NotOnBoard);
    EXPECT_EQ(classifyProfileChoice(40), ProfileChoice::NotOnBoard);
}

TEST(StoreProfileListTest, PathsUnderNumberedValuesAndTheCountUnderZero) {
    testsupport::MemorySettings settings;
    storeProfileList(settings, {{"$Profile0", "/d/"}, {"a", "/e/"}});
    EXPECT_EQ(settings.value("PROFILES", "PROFILE00", ""), "2");
    EXPECT_EQ(settings.value("PROFILES", "PROFILE01", ""), "/d/$Profile0.fwc");
    EXPECT_EQ(settings.value("PROFILES", "PROFILE02", ""), "/e/a.fwc");
    // Two paths and the count make three values; nothing else is written.
    EXPECT_EQ(settings.values.size(), 3u);

    testsupport::MemorySettings empty;
    // An empty list still stores its count, so a reader can tell that there are no entries.
    storeProfileList(empty, {});
    EXPECT_EQ(empty.value("PROFILES", "PROFILE00", ""), "0");
    EXPECT_EQ(empty.values.size(), 1u);
}

// A change reported while the manager is closed is not counted, and closing drops the pending
// ones, so a later opening cannot inherit them.
TEST(ProfileManagerStateTest, UnappliedChangesCountOnlyWhileOpen) {
    ProfileManagerState state;
    state.setUnapplied(true);
    EXPECT_FALSE(state.hasUnappliedChanges()); // closed
    state.opened();
    state.setUnapplied(true);
    EXPECT_TRUE(state.isOpen());
    EXPECT_TRUE(state.hasUnappliedChanges());
    state.closed();
    EXPECT_FALSE(state.isOpen());
    EXPECT_FALSE(state.hasUnappliedChanges());
    state.opened();
    EXPECT_FALSE(state.hasUnappliedChanges()); // a new opening starts without changes
    // A close without an open never takes the count below zero.
    state.closed();
    state.closed();
    // If the count fell to -1 here, the next opening would only bring it back to 0 and the manager
    // would seem closed.
    EXPECT_EQ(state.openCount(), 0);
    state.opened();
    EXPECT_TRUE(state.isOpen());
}

TEST(ProfileManagerStateTest, ASwitchReachesAnOpenManagerAndClearsItsChanges) {
    ProfileManagerState state;
    std::vector<int> heard;
    state.setSwitchListener([&](int p) { heard.push_back(p); });
    state.switched(1); // closed: nobody to tell
    EXPECT_TRUE(heard.empty());
    state.opened();
    state.setUnapplied(true);
    // The listener gets the new profile number, and the pending changes are dropped because they
    // belonged to the state before the switch.
    state.switched(2);
    EXPECT_EQ(heard, std::vector<int>{2});
    EXPECT_FALSE(state.hasUnappliedChanges());
    // Removing the listener is allowed while the manager is open; the next switch then reaches
    // nobody.
    state.setSwitchListener(nullptr);
    state.switched(0);
    EXPECT_EQ(heard, std::vector<int>{2});
}

} // namespace
} // namespace tavrix
