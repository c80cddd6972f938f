// Per-key colours and user modes against the in-process keyboard: the exact frames a click,
// an upload and a base-colour change send, and what the user-mode file holds afterwards.
#include "lighting/KeyColours.h"
#include "lighting/UserModes.h"
#include "tests/integration/lighting/LightingLinkFixture.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <map>
#include <unistd.h>
#include <utility>

namespace tavrix::lighting {
namespace {

using testsupport::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// Keeps the last colour outlined for each control id since the last clear, so a test can compare
// the whole map and catch a key outlined by mistake. Tests empty `shown` by hand between steps,
// which leaves `clears` alone.
class RecordingOutlines final : public KeyOutlines {
public:
    void showOutline(int id, Colour colour) override { shown[id] = colour; }
    void clearOutlines() override {
        shown.clear();
        ++clears;
    }
    std::map<int, Colour> shown;
    int clears = 0;
};

// A frame as the keyboard received it.
struct Sent {
    int command;
    int length;
    // Assembled from two frame bytes, low byte first: 0x4A and 0x05 give 0x054A = 1354.
    int offset;
    // Filled only for command 17. For the bracket commands 1 and 2 it stays empty, so they compare
    // on command, length and offset alone.
    Bytes payload;
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sent.
// Without it a failed comparison would show the struct as raw bytes.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "cmd " << s.command << " len " << s.length << " at " << s.offset << " "
        << ::testing::PrintToString(s.payload);
}

// These are on-screen control ids, not colour slots: the paint cases put Fn (1174) in slot 110 and
// D1 (1016) in slot 13. The follow flags use yet another number, the one onScreenKeyIndex()
// returns for an id.
constexpr int kFn = 1174;
constexpr int kEsc = 1022;
constexpr int kG3 = 1002;
constexpr int kD1 = 1016;
constexpr int kA = 1058;

class UserColouringTest : public LightingLinkTest {
protected:
    // Creates the data folder but no user-mode file, so a test that does not write one starts from
    // the missing-file case. The member initialisers have already run here, which is why `data`
    // can be used.
    UserColouringTest() { std::filesystem::create_directories(data); }

    // Decodes the keyboard's whole frame log in order of arrival: command in byte 3, length in
    // byte 4, offset in bytes 5 and 6, data from byte 8. It does not empty the log, so a test
    // clears it just before the step it wants to observe; otherwise frames from loading a user
    // mode would be counted too.
    std::vector<Sent> sent() {
        std::vector<Sent> list;
        for (const auto& f : keyboard().frameLog()) {
            const int length = f[4];
            Bytes payload;
            if (f[3] == 17) payload.assign(f.begin() + 8, f.begin() + 8 + length);
            list.push_back({f[3], length, f[5] | (f[6] << 8), payload});
        }
        return list;
    }

    std::filesystem::path userFile(int profile) {
        return data / ("UserDengColor_" + std::to_string(profile) + ".userd");
    }
    // Writes through the temporary folder with a relative path, which must name the same file as
    // userFile(). The text is a string_view, so contents with embedded zero bytes arrive whole if
    // the caller gives the length.
    void writeUserFile(int profile, std::string_view text) {
        folder.write("ZM402LX/UserDengColor_" + std::to_string(profile) + ".userd", text);
    }
    // Returns a copy of `count` bytes starting at byte `from`, so a result taken earlier can be
    // compared with the memory after an upload. Both are bytes, not slots, and the range must lie
    // inside the area because nothing checks it.
    Bytes keyColourArea(std::size_t from, std::size_t count) {
        const auto area = keyboard().area("keyColours");
        return Bytes(area.begin() + static_cast<std::ptrdiff_t>(from),
                     area.begin() + static_cast<std::ptrdiff_t>(from + count));
    }

    // The order of these members matters: `data` is built from `folder`, `files` from `data`,
    // `prompts` and `texts`, and `modes` from `files` and `colours`. Members are initialised in
    // declaration order, so moving one above something it uses would hand it an object that is not
    // yet constructed.
    TempFolder folder;
    std::filesystem::path data = folder.path() / "ZM402LX";
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    RecordingOutlines outlines;
    UserModeFiles files{data, folder.path() / "Skins", prompts, texts};
    KeyColours colours{bridge, outlines};
    UserModes modes{files, colours};
};

TEST_F(UserColouringTest, APaintedKeyGoesToItsSlotOfTheShownProfileAsOneWrite) {
    struct Case {
        const char* what;
        int id;
        int profile;
        UserModeTool tool;
        int offset; // profile x 512 + slot x 3
        Colour colour;
        const char* entry;
    };
    // The components differ from each other, so swapped red, green or blue would show. In decimal,
    // as the file stores them, they are 18,52,86 and 160,176,192.
    const Colour paint = colourFromRgb(0x12, 0x34, 0x56);
    const Colour base = colourFromRgb(0xA0, 0xB0, 0xC0);
    for (Case c :
         {Case{"Fn in profile 2", kFn, 2, UserModeTool::Paint, 1354, paint, "18,52,86,0"},
          Case{"Fn, base tool", kFn, 2, UserModeTool::Base, 1354, base, "160,176,192,1"},
          Case{"Esc in profile 0", kEsc, 0, UserModeTool::Paint, 0, paint, "18,52,86,0"},
          Case{"D1 in profile 1", kD1, 1, UserModeTool::Paint, 512 + 39, paint, "18,52,86,0"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(bridge.setShownProfile(c.profile));
        // The file selects mode 4, so the painted entry has to land in [Mode4]. It stores tool 0,
        // so the base-tool case depends on the setTool() call below.
        writeUserFile(c.profile, "[PRESENTMODE]\nmode=4\n[Mode4]\ntool=0\njcolor=160,176,192\n"
                                 "color=18,52,86\n");
        modes.loadUserMode();
        modes.setTool(c.tool);
        // Loading the user mode has sent a whole profile by now. Clearing the log and the outlines
        // here leaves only what the single click causes.
        keyboard().clearFrameLog();
        outlines.shown.clear();

        const PaintOutcome outcome = modes.paintKey(c.id);
        EXPECT_EQ(outcome.status, PaintStatus::Painted);
        EXPECT_EQ(outcome.deviceResult, 1);
        const auto rgb = colourBytes(c.colour);
        // One click is one bracket: command 1, a three-byte command 17, command 2. For Fn in
        // profile 2 the offset is 2 x 512 + 110 x 3 = 1354.
        EXPECT_EQ(sent(), (std::vector<Sent>{{1, 0, 0, {}},
                                             {17, 3, c.offset, Bytes(rgb.begin(), rgb.end())},
                                             {2, 0, 0, {}}}));
        EXPECT_EQ(keyColourArea(static_cast<std::size_t>(c.offset), 3),
                  Bytes(rgb.begin(), rgb.end()));
        EXPECT_EQ(outlines.shown, (std::map<int, Colour>{{c.id, c.colour}}));
        // Recovers the slot from the offset: 1354 % 512 = 330, and 330 / 3 = 110. The division by
        // profile works because a profile's 126 slots take 378 bytes, fewer than its 512.
        const int slot = (c.offset % 512) / 3;
        EXPECT_EQ(colours.table().colour(c.profile, slot), c.colour);
        // Opens the file afresh, so this checks what reached the disk. The fourth number of an
        // entry says whether the key follows the base colour: 1 after the base tool, 0 after the
        // paint tool.
        EXPECT_EQ(CIniFile(userFile(c.profile)).readString("Mode4", std::to_string(slot), ""),
                  c.entry);
    }
}

TEST_F(UserColouringTest, MacroKeysAndOtherControlsPaintNothing) {
    // Set before the file is read below, because choosing a tool writes the user-mode file. The
    // other way round, the comparison at the end would see that write and not the effect of the
    // clicks.
    modes.setTool(UserModeTool::Paint);
    const auto before = TempFolder::read(userFile(0));
    keyboard().clearFrameLog();
    for (int id : {kG3, 1000, 1143, 1057, 1006}) {
        EXPECT_EQ(modes.paintKey(id).status, PaintStatus::NotPaintable) << id;
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(outlines.shown.empty());
    EXPECT_EQ(TempFolder::read(userFile(0)), before);
}

TEST_F(UserColouringTest, AToolThatIsNeitherPaintsNothing) {
    // Tool 0 paints and tool 1 applies the base colour; 2 is neither. Key A can be painted, so the
    // refusal comes from the tool and not from the key.
    writeUserFile(0, "[Mode0]\ntool=2\ncolor=1,2,3\n");
    modes.loadUserMode();
    keyboard().clearFrameLog();
    EXPECT_EQ(modes.paintKey(kA).status, PaintStatus::NoTool);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(outlines.shown.empty());
}

TEST_F(UserColouringTest, UploadSendsTheShownProfileInSevenWritesOf54Bytes) {
    // Every profile gets its own pattern, so bytes of the wrong profile show.
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s < kColourSlots; ++s)
            colours.table().setColour(p, s,
                                      colourFromRgb(static_cast<std::uint8_t>(s),
                                                    static_cast<std::uint8_t>(p * 50 + 1),
                                                    static_cast<std::uint8_t>(255 - s)));
    // uploadKeyColours() takes no profile argument; it follows the profile the bridge shows.
    // Profile 1 has neighbours on both sides, so a write that strays either way is caught.
    ASSERT_TRUE(bridge.setShownProfile(1));
    const Bytes before = keyColourArea(0, 1536);
    keyboard().clearFrameLog();
    EXPECT_EQ(colours.uploadKeyColours(), 1);

    const auto profileBytes = colours.table().profileBytes(1);
    std::vector<Sent> expected{{1, 0, 0, {}}};
    // The 378 bytes of a profile split evenly into seven pieces of 54. The offsets run from 512 to
    // 512 + 6 x 54 = 836, and all seven share one bracket.
    for (int k = 0; k < 7; ++k) {
        const auto chunk = profileBytes.subspan(static_cast<std::size_t>(k) * 54, 54);
        expected.push_back({17, 54, 512 + k * 54, Bytes(chunk.begin(), chunk.end())});
    }
    expected.push_back({2, 0, 0, {}});
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(keyColourArea(512, 378), Bytes(profileBytes.begin(), profileBytes.end()));
    // Nothing beyond slot 125, and nothing in the other profiles.
    Bytes after = keyColourArea(0, 1536);
    // Puts the old bytes back over the 378 that were meant to change. Anything still different
    // from `before` was written outside them, including the unused 134 bytes at the end of profile
    // 1.
    std::copy(before.begin() + 512, before.begin() + 512 + 378, after.begin() + 512);
    EXPECT_EQ(after, before);
}

TEST_F(UserColouringTest, PresentModeSevenLoadsItsSectionAndSelectsPositionSeven) {
    ASSERT_TRUE(bridge.setShownProfile(2));
    // [Mode0] holds different values for the same keys, so a loader that ignored the stored mode
    // number would fail on the colours as well as on the position.
    writeUserFile(2, "[PRESENTMODE]\nmode=7\n"
                     "[Mode0]\ntool=0\njcolor=1,1,1\ncolor=2,2,2\n110=9,9,9,0\n"
                     "[Mode7]\ntool=1\njcolor=10,20,30\ncolor=40,50,60\n110=70,80,90,0\n"
                     "1=10,20,30,1\n");
    keyboard().clearFrameLog();
    EXPECT_EQ(modes.loadUserMode(), 1);
    EXPECT_EQ(modes.currentMode(), 7);
    // The fields are the mode position, the base colour from `jcolor`, the paint colour from
    // `color`, and the tool.
    EXPECT_EQ(modes.showUserModeControls(),
              (UserModeControls{7, colourFromRgb(10, 20, 30), colourFromRgb(40, 50, 60), 1}));
    EXPECT_EQ(colours.table().colour(2, kFnSlot), colourFromRgb(70, 80, 90));
    EXPECT_EQ(colours.table().colour(2, 1), colourFromRgb(10, 20, 30));
    // Keys without an entry are red; the loaded colours went to profile 2's memory.
    EXPECT_EQ(colours.table().colour(2, 0), kRed);
    EXPECT_EQ(keyColourArea(1024 + 3 * kFnSlot, 3), (Bytes{70, 80, 90}));
    EXPECT_EQ(keyColourArea(1024, 3), (Bytes{255, 0, 0}));
    EXPECT_EQ(sent().size(), 9u); // the upload: 1, seven 17s, 2
}

// The nine macro keys share one colour, in slot 125, but each has its own follow flag. Loading
// must therefore copy the flag of the single entry to all nine, and with no entry give them red
// and make them follow the base.
TEST_F(UserColouringTest, TheMacroKeysTakeTheirSharedEntryWhenLoaded) {
    struct Case {
        const char* what;
        const char* file;
        Bytes colour;
        bool follows;
    };
    for (const Case& c : {Case{"own colour", "[Mode0]\n125=1,2,3,0\n", {1, 2, 3}, false},
                          Case{"following", "[Mode0]\n125=4,5,6,1\n", {4, 5, 6}, true},
                          Case{"no entry", "[Mode0]\n110=9,9,9,0\n", {255, 0, 0}, true}}) {
        SCOPED_TRACE(c.what);
        writeUserFile(0, c.file);
        // Whatever an earlier user mode left must not stay.
        colours.table().setColour(0, kMacroKeySlot, colourFromRgb(7, 7, 7));
        // Sets each flag to the opposite of what the case expects, so a load that left the flags
        // alone could not pass.
        for (std::size_t i = 0; i < onScreenKeys().size(); ++i)
            colours.table().setFollowsBase(0, i, !c.follows);
        EXPECT_EQ(modes.loadUserMode(), 1);
        EXPECT_EQ(colours.table().colour(0, kMacroKeySlot),
                  colourFromRgb(c.colour[0], c.colour[1], c.colour[2]));
        for (int id : {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143})
            EXPECT_EQ(
                colours.table().followsBase(0, static_cast<std::size_t>(onScreenKeyIndex(id))),
                c.follows)
                << id;
        EXPECT_EQ(keyColourArea(3 * kMacroKeySlot, 3), c.colour);
    }
}

TEST_F(UserColouringTest, ChoosingAUserModeStoresLoadsSendsAndShowsIt) {
    writeUserFile(0, "[PRESENTMODE]\nmode=0\n[Mode3]\njcolor=5,5,5\n110=1,2,3,0\n");
    keyboard().clearFrameLog();
    EXPECT_EQ(modes.chooseUserMode(3), 1);
    EXPECT_EQ(CIniFile(userFile(0)).readString("PRESENTMODE", "mode", ""), "3");
    EXPECT_EQ(modes.currentMode(), 3);
    EXPECT_EQ(modes.settings().baseColour, colourFromRgb(5, 5, 5));
    EXPECT_EQ(keyColourArea(3 * kFnSlot, 3), (Bytes{1, 2, 3}));
    // Choosing a mode outlines every on-screen key, not only those with an entry in the file.
    EXPECT_EQ(outlines.shown.size(), onScreenKeys().size());
    EXPECT_EQ(outlines.shown.at(kFn), colourFromRgb(1, 2, 3));

    keyboard().clearFrameLog();
    // Modes run from 0 to 9. A number outside that is refused before anything is sent, and the
    // current mode stays as it was.
    EXPECT_EQ(modes.chooseUserMode(10), device::kResultBadLength);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(modes.currentMode(), 3);
}

TEST_F(UserColouringTest, RenamingWritesTheNameUnderItsNumber) {
    writeUserFile(1, "[MODENAME]\n0=First\n2=Old\n");
    ASSERT_TRUE(bridge.setShownProfile(1));
    EXPECT_TRUE(modes.rename(2, "MyMode"));
    EXPECT_EQ(CIniFile(userFile(1)).readString("MODENAME", "2", ""), "MyMode");
    const auto names = modes.fillUserModeList();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], "First");
    EXPECT_EQ(names[2], "MyMode");
    // A mode without a name is listed as "0" whatever its position, so this is not the number 9
    // gone wrong.
    EXPECT_EQ(names[9], "0");
    EXPECT_FALSE(modes.rename(10, "x"));
    EXPECT_FALSE(modes.rename(-1, "x"));
}

TEST_F(UserColouringTest, AFolderWithoutFilesGivesDefaultsAndTheFirstEditCreatesTheFile) {
    // Succeeds because the fixture has already created the data folder.
    ASSERT_TRUE(files.initUserModeFiles()); // the folder exists: nothing copied
    keyboard().clearFrameLog();
    EXPECT_EQ(modes.loadUserMode(), 1);
    // Loading treats a missing file as the defaults and does not create it. Only an edit, such as
    // the setTool() below, brings the file into being.
    EXPECT_FALSE(std::filesystem::exists(userFile(0)));
    EXPECT_EQ(modes.showUserModeControls(), (UserModeControls{0, 0, 0, 0}));
    EXPECT_EQ(modes.fillUserModeList(), std::vector<std::string>(10, "0"));
    for (const OnScreenKey& key : onScreenKeys()) {
        if (key.kind == OnScreenKeyKind::MacroKey) continue;
        EXPECT_EQ(colours.table().colour(0, key.slot), kRed) << key.id;
    }
    EXPECT_EQ(keyColourArea(0, 3), (Bytes{255, 0, 0}));

    EXPECT_TRUE(modes.setTool(UserModeTool::Base));
    ASSERT_TRUE(std::filesystem::exists(userFile(0)));
    EXPECT_EQ(CIniFile(userFile(0)).readString("Mode0", "tool", ""), "1");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(UserColouringTest, AnUnchangedBaseColourWritesNothing) {
    writeUserFile(0, "[Mode0]\ntool=0\njcolor=10,20,30\n");
    // The load makes 10,20,30 the current base colour. Without it the call below would not be
    // setting the colour that is already in force.
    modes.loadUserMode();
    const auto before = TempFolder::read(userFile(0));
    keyboard().clearFrameLog();
    outlines.shown.clear();
    const BaseColourChange change = modes.setBaseColour(colourFromRgb(10, 20, 30));
    EXPECT_FALSE(change.changed);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(outlines.shown.empty());
    EXPECT_EQ(TempFolder::read(userFile(0)), before);
}

TEST_F(UserColouringTest, ANewBaseColourRecoloursOnlyTheKeysThatFollowIt) {
    // Esc follows the base; Fn and A do not; the macro keys follow through the attach rule.
    writeUserFile(0, "[Mode0]\ntool=0\njcolor=10,20,30\n1=10,20,30,1\n110=1,1,1,0\n30=2,2,2,0\n");
    modes.loadUserMode();
    // The file has no entry for slot 125, so loading left it red. It gets the old base colour
    // before the flags are derived, because deriveBaseFlags() decides by comparing the colours
    // then in the table with the base.
    colours.table().setColour(0, kMacroKeySlot, colourFromRgb(10, 20, 30));
    // One base colour for each profile, in profile order. Only the first matters to this test,
    // which works on profile 0.
    colours.deriveBaseFlags({colourFromRgb(10, 20, 30), 0, 0});
    keyboard().clearFrameLog();
    outlines.shown.clear();

    const Colour fresh = colourFromRgb(200, 100, 0);
    const BaseColourChange change = modes.setBaseColour(fresh);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(change.deviceResult, 1);
    const CIniFile file(userFile(0));
    EXPECT_EQ(file.readString("Mode0", "jcolor", ""), "200,100,0");
    // The new colour replaces the three numbers and the follow mark 1 is kept, so the key will
    // also follow the next change.
    EXPECT_EQ(file.readString("Mode0", "1", ""), "200,100,0,1");
    // Written although the file had no such entry: the macro keys follow the base, so their shared
    // slot is stored too.
    EXPECT_EQ(file.readString("Mode0", "125", ""), "200,100,0,1");
    EXPECT_EQ(file.readString("Mode0", "110", ""), "1,1,1,0");
    EXPECT_EQ(file.readString("Mode0", "30", ""), "2,2,2,0");
    // On the screen: F1 (slot 1), all nine macro keys and every key the file left at its
    // default (red, following the base) take the colour; Fn and A keep theirs.
    EXPECT_EQ(outlines.shown.at(1010), fresh);
    for (int id : {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143})
        EXPECT_EQ(outlines.shown.at(id), fresh) << id;
    // Keys that do not follow the base are not outlined again, even with the colour they already
    // have.
    EXPECT_EQ(outlines.shown.count(kFn), 0u);
    EXPECT_EQ(outlines.shown.count(kA), 0u);
    // The whole profile went to the keyboard.
    EXPECT_EQ(sent().size(), 9u);
    EXPECT_EQ(keyColourArea(3, 3), (Bytes{200, 100, 0}));
    EXPECT_EQ(keyColourArea(3 * kMacroKeySlot, 3), (Bytes{200, 100, 0}));
    EXPECT_EQ(keyColourArea(3 * kFnSlot, 3), (Bytes{1, 1, 1}));
}

// A key follows the base when its colour equals the base colour given for its own profile. Fn
// holds 9,9,9 in profiles 0 and 1, but only profile 1 has that base, so only there is the flag
// set.
TEST_F(UserColouringTest, AttachFlagsFollowTheBaseColourEachProfileReports) {
    const Colour base1 = colourFromRgb(9, 9, 9);
    colours.table().setColour(1, kMacroKeySlot, base1);
    colours.table().setColour(1, kFnSlot, base1);
    colours.table().setColour(0, kFnSlot, base1);
    colours.deriveBaseFlags({colourFromRgb(1, 1, 1), base1, kRed});
    const int fn = onScreenKeyIndex(kFn);
    const int g3 = onScreenKeyIndex(kG3);
    const int a = onScreenKeyIndex(kA);
    EXPECT_TRUE(colours.table().followsBase(1, static_cast<std::size_t>(fn)));
    EXPECT_TRUE(colours.table().followsBase(1, static_cast<std::size_t>(g3)));
    EXPECT_FALSE(colours.table().followsBase(1, static_cast<std::size_t>(a))); // black
    EXPECT_FALSE(colours.table().followsBase(0, static_cast<std::size_t>(fn)));
    EXPECT_FALSE(colours.table().followsBase(2, static_cast<std::size_t>(fn)));
}

TEST_F(UserColouringTest, AttachFlagsLeaveTheLoadedProfileAsItsFileSays) {
    // The keyboard reports white as every profile's base colour; profile 0's user mode says
    // F1 follows its own base and the white key 9 does not.
    writeUserFile(0, "[Mode0]\njcolor=1,2,3\n1=1,2,3,1\n30=255,255,255,0\n");
    modes.loadUserMode();
    colours.table().setColour(1, 30, kWhite);
    // The second argument names the profile whose flags come from its file and must be left alone.
    // Derived from the white base, profile 0 would get both flags wrong: F1 is 1,2,3 and would
    // stop following, while the white key would start to.
    colours.deriveBaseFlags({kWhite, kWhite, kWhite}, 0);
    const auto flag = [&](int profile, int id) {
        return colours.table().followsBase(profile, static_cast<std::size_t>(onScreenKeyIndex(id)));
    };
    EXPECT_TRUE(flag(0, 1010));
    EXPECT_FALSE(flag(0, 1038));
    EXPECT_TRUE(flag(1, 1038));  // the other profiles are derived
    EXPECT_FALSE(flag(1, 1010)); // black

    // A new base colour recolours F1 only, and key 9's entry stays as the person left it.
    keyboard().clearFrameLog();
    EXPECT_TRUE(modes.setBaseColour(colourFromRgb(0, 255, 128)).changed);
    EXPECT_EQ(keyColourArea(3, 3), (Bytes{0, 255, 128}));
    // Slot 30 starts at byte 90 of profile 0. Had its flag been derived, the new base colour would
    // have overwritten the white here.
    EXPECT_EQ(keyColourArea(3 * 30, 3), (Bytes{255, 255, 255}));
    EXPECT_EQ(CIniFile(userFile(0)).readString("Mode0", "30", ""), "255,255,255,0");
}

TEST_F(UserColouringTest, RestoringDefaultsCopiesTheTemplateAndReloads) {
    std::filesystem::create_directories(folder.path() / "Skins");
    const std::string templ = "[PRESENTMODE]\nmode=2\n[MODENAME]\n2=Ocean\n[Mode2]\ntool=1\n"
                              "jcolor=0,60,255\ncolor=0,255,200\n110=0,60,255,1\n";
    // The template carries number 3, yet its contents end up in profile 0's file.
    folder.write("Skins/UserDengColor_3.userd", templ);
    writeUserFile(0, "[PRESENTMODE]\nmode=5\n[MODENAME]\n5=Mine\n");
    // Makes mode 5 the current one first, so finding mode 2 afterwards shows that the restored
    // file was loaded and not just copied.
    modes.loadUserMode();
    keyboard().clearFrameLog();

    const auto restore = modes.restoreUserModeDefaults();
    EXPECT_TRUE(restore.copied);
    EXPECT_EQ(restore.deviceResult, 1);
    EXPECT_EQ(TempFolder::read(userFile(0)), templ);
    EXPECT_EQ(modes.currentMode(), 2);
    EXPECT_EQ(modes.fillUserModeList()[2], "Ocean");
    EXPECT_EQ(keyColourArea(3 * kFnSlot, 3), (Bytes{0, 60, 255}));
    // Nine frames are exactly one upload: the opening bracket, seven writes and the closing
    // bracket.
    EXPECT_EQ(sent().size(), 9u);
}

TEST_F(UserColouringTest, RestoringWithoutATemplateKeepsTheFileAndSaysSo) {
    writeUserFile(0, "[PRESENTMODE]\nmode=5\n");
    const auto restore = modes.restoreUserModeDefaults();
    EXPECT_FALSE(restore.copied);
    EXPECT_EQ(TempFolder::read(userFile(0)), "[PRESENTMODE]\nmode=5\n");
    // Nothing loaded the file before the restore, so mode 5 can only have been read from the file
    // that was kept.
    EXPECT_EQ(modes.currentMode(), 5);
    EXPECT_EQ(prompts.messages.size(), 1u);
}

// What a damaged user-mode file leaves: nothing sent, the keyboard's colours as they were, the
// file untouched and named. Only a missing file stands for the defaults.
class DamagedUserModeFileTest : public UserColouringTest {
protected:
    // Expects the caller to have put a damaged file in place for profile 0. It tries each way of
    // loading or replacing that file, then removes it and checks that loading works again, so the
    // next case starts without a file.
    void expectRefused(const char* what) {
        SCOPED_TRACE(what);
        // Each byte is 0x5A, which differs from the default red of 255,0,0, so an upload of the
        // defaults would be noticed as well.
        const Bytes held(kColourSlots * 3, 0x5A);
        // A failed ASSERT leaves only this helper, not the calling test, so a loop over cases goes
        // on with the next one, and the file of the failed case is then not removed.
        ASSERT_TRUE(keyboard().poke("keyColours", 0, held));
        ASSERT_TRUE(bridge.setShownProfile(0));
        keyboard().clearFrameLog();
        const auto bytesBefore = fileBytes();
        EXPECT_EQ(modes.loadUserMode(), kUserModeFileDamaged);
        EXPECT_EQ(modes.damagedFile(), userFile(0));
        EXPECT_EQ(modes.uploadUserMode(3), kUserModeFileDamaged);
        // A valid mode number, so the refusal is due to the file. Storing the choice would also
        // have changed the file, which the comparison below would show.
        EXPECT_EQ(modes.chooseUserMode(2), kUserModeFileDamaged);
        EXPECT_EQ(modes.restoreUserModeDefaults().deviceResult, kUserModeFileDamaged)
            << "without a template the file stays as it is";
        EXPECT_TRUE(sent().empty());
        EXPECT_EQ(keyColourArea(0, held.size()), held);
        EXPECT_EQ(fileBytes(), bytesBefore) << "the damaged file is not written over";

        // Once the file is gone the defaults go to the keyboard again.
        std::filesystem::remove_all(userFile(0));
        EXPECT_EQ(modes.loadUserMode(), 1);
        EXPECT_TRUE(modes.damagedFile().empty());
        EXPECT_EQ(keyColourArea(0, 3), (Bytes{255, 0, 0}));
    }
    // Gives a fixed text when the path is not a regular file, so the comparison before and after
    // also works for the directory case.
    std::string fileBytes() {
        return std::filesystem::is_regular_file(userFile(0)) ? TempFolder::read(userFile(0))
                                                             : std::string("(no file)");
    }
};

TEST_F(DamagedUserModeFileTest, AFileThatCannotBeReadAsOneIsNeverUploaded) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    // Each case is a function, so its damage is done just before its check. All cases use the same
    // path, and making them while the array is built would let them overwrite each other.
    const Case cases[] = {
        {"empty", [&] { writeUserFile(0, ""); }},
        {"garbage",
         [&] { writeUserFile(0, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x01", 17)); }},
        {"only lines outside any section", [&] { writeUserFile(0, "mode=3\n110=1,2,3,0\n"); }},
        {"too large",
         [&] {
             // Starts with a known section, so the file is not refused for lacking one.
             writeUserFile(0, "[Mode0]\n");
             // Grows the file to one byte over the limit without writing that much text; the added
             // bytes read as zeros.
             std::filesystem::resize_file(userFile(0), kIniMaxFileSize + 1);
         }},
        {"a directory", [&] { std::filesystem::create_directories(userFile(0) / "x"); }},
    };
    for (const Case& c : cases) {
        c.make();
        expectRefused(c.what);
    }
}

TEST_F(DamagedUserModeFileTest, AnUnreadableFileIsNeverUploaded) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions say";
    // The content is sound and is written before the permissions are taken away, so being
    // unreadable is the only thing wrong with the file.
    writeUserFile(0, "[PRESENTMODE]\nmode=1\n");
    std::filesystem::permissions(userFile(0), std::filesystem::perms::none);
    expectRefused("unreadable");
}

TEST_F(DamagedUserModeFileTest, AFileWithOneKnownSectionIsSound) {
    // There is no [PRESENTMODE] here, and mode 0 is loaded without it. The entry for slot 110
    // arrives at byte 110 x 3 = 330.
    writeUserFile(0, "[Mode0]\n110=1,2,3,0\n");
    ASSERT_TRUE(bridge.setShownProfile(0));
    EXPECT_EQ(modes.loadUserMode(), 1);
    EXPECT_TRUE(modes.damagedFile().empty());
    EXPECT_EQ(keyColourArea(330, 3), (Bytes{1, 2, 3}));
}

} // namespace
} // namespace tavrix::lighting
