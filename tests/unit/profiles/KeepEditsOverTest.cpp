// What an attach keeps of changes that wait for Apply: the edited profile's table with its
// texts and the macro list; the rest is the keyboard's, and the result is a consistent file.
#include "macros/MacroList.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTransfer.h"

#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

namespace tavrix {
namespace {

constexpr std::size_t kRowA = 0x1E, kRowQ = 0x10;

KeyAssignment singleKey(std::uint32_t target) {
    return KeyAssignment{AssignmentKind::SingleKey, 0, target, 0, 0};
}
KeyAssignment launch() {
    return KeyAssignment{AssignmentKind::LaunchProgram, 0, 0, 0, 0};
}

struct KeepCase {
    const char* name;
    int editedProfile;
    std::size_t keptTable; // the table taken from the edits (a profile out of range means 0)
};

class KeepEditsOverTest : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepEditsOverTest, KeepsTheEditedTableItsTextsAndTheMacrosAndNothingElse) {
    const std::size_t kept = GetParam().keptTable;
    const std::size_t other = (kept + 1) % 3;
    ProfileContent keyboard;
    keyboard.header = defaultHeaderBlock();
    ProfileContent edited;
    edited.header = defaultHeaderBlock();
    // The keyboard changed a key in every table; the edits touched every table too (a store
    // that was loaded from a backup can hold texts in any of them).
    for (std::size_t t = 0; t < 3; ++t) {
        keyboard.header.tables[t][kRowQ] = singleKey(0x2C);
        edited.header.tables[t][kRowA] = singleKey(0x30);
        edited.header.tables[t][kRowQ] = launch();
        edited.setText(t * kAssignmentRows + kRowQ, u"prog" + std::u16string(t + 1, u'x'));
    }
    edited.macros.push_back(createMacro(u"kept", edited.macros));

    keepEditsOver(keyboard, edited, GetParam().editedProfile);

    EXPECT_EQ(keyboard.header.tables[kept], edited.header.tables[kept]);
    EXPECT_EQ(keyboard.header.tables[other][kRowA].kind, AssignmentKind::Default);
    EXPECT_EQ(keyboard.header.tables[other][kRowQ].value, 0x2Cu);
    ASSERT_EQ(keyboard.macros.size(), 1u);
    EXPECT_EQ(macroName(keyboard.macros[0]), u"kept");
    // Only the kept table's text came along, and the header counts what is there.
    ASSERT_EQ(keyboard.texts.held().size(), 1u);
    EXPECT_EQ(keyboard.texts.held()[0].first, kept * kAssignmentRows + kRowQ);
    EXPECT_EQ(keyboard.textTotal, textSlotSize(keyboard.texts[kept * kAssignmentRows + kRowQ]));
    const auto image = buildProfileImage(keyboard);
    ASSERT_TRUE(image);
    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    std::lock_guard lock(store->lock);
    ASSERT_TRUE(loadProfileBytes(*store, *image));
    EXPECT_EQ(store->content.header.tables[kept][kRowQ].kind, AssignmentKind::LaunchProgram);
    EXPECT_EQ(store->content.macros.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, KeepEditsOverTest,
                         ::testing::Values(KeepCase{"First", 0, 0}, KeepCase{"Second", 1, 1},
                                           KeepCase{"Third", 2, 2},
                                           KeepCase{"UnknownMeansFirst", -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tavrix
