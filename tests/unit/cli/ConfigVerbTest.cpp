// tavrixctl's configuration verbs in-process against the in-process virtual keyboard: what
// assign writes into the keyboard's key maps, what keys and macros read back, backup and
// restore of the whole configuration, and validate, export and import of profile files.
#include "cli/CliApp.h"

#include "cli/CliTexts.h"
#include "keys/EnglishKeyNames.h"
#include "keys/KeyMap.h"
#include "macros/MacroRecord.h"
#include "profiles/ProfileFile.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TempFolder.h"
#include "ui/LanguageTexts.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using namespace tavrix;
using namespace tavrix::cli;
namespace fs = std::filesystem;
using testsupport::PlantedFile;

// Set while a test wants the keyboard to refuse the first key map write of a send.
std::atomic<VirtualKeyboard*> gFailKeyMapWriteOn{nullptr};
// Saved by the constructor of TestDeviceAccess, so it is null until a fixture exists. It is a
// global because the table entry is a plain function pointer, which cannot carry an object along.
UsbRelayRequestWriteOneFn gRealWriteOne = nullptr;

// Stands in the table where the library's RequestWriteOne was. It passes every argument on
// unchanged, so while no fault is armed a frame behaves as it would without the wrapper.
int writeOneFailingKeyMaps(const uint8_t descriptor[16], UsbRelayCallback callback, uint32_t tag,
                           const uint8_t* data, int length, uint32_t key, int reserved) {
    // The command byte sits at index 3 of a frame. The frame log checks further down count the
    // same value in f[3].
    constexpr std::uint8_t kWriteKeyMap = 8;
    if (VirtualKeyboard* keyboard = gFailKeyMapWriteOn.load();
        keyboard && length > 3 && data[3] == kWriteKeyMap) {
        // The fault is planted before the frame is passed on, so it is in place when the keyboard
        // gets this very write.
        keyboard->injectFault(VirtualKeyboard::FaultKind::StatusFF, 3);
        // Disarmed at the first match, so one store into gFailKeyMapWriteOn plants one fault.
        // Later key map writes go through here without planting another.
        gFailKeyMapWriteOn = nullptr;
    }
    return gRealWriteOne(descriptor, callback, tag, data, length, key, reserved);
}

// What runCli gets instead of real device access: a table whose calls reach the in-process
// keyboard, with the write entry swapped for the wrapper above.
class TestDeviceAccess final : public DeviceAccess {
public:
    // The table is kept as a member of this object, so the swapped entry lives here and open can
    // hand out a pointer that stays valid as long as the fixture does.
    explicit TestDeviceAccess(testsupport::InProcessDeviceLibrary& library)
        : library_(library), table_(library.table()) {
        // The old entry has to be saved before it is replaced. The other way round, the wrapper
        // would find itself in gRealWriteOne and call itself without end.
        gRealWriteOne = table_.RequestWriteOne;
        table_.RequestWriteOne = &writeOneFailingKeyMaps;
    }
    // Succeeds whatever the options say and leaves the error text and exit code alone. A test that
    // wants no keyboard calls unplug on the library, so the failure comes up later, when the verb
    // tries to talk to the device.
    const device::DeviceLibrary* open(const GlobalOptions&, std::string&, int&) override {
        return &table_;
    }
    // Every run of tavrixctl brings up a bridge of its own. The real library's End drops the
    // process's requests; the in-process one keeps them, and a reply would then reach the next
    // run's bridge once per earlier run and be taken for the answer to a later chunk.
    void close() override {
        table_.DeleteRequestFromHandle(&device::deviceCallback);
        library_.waitIdle();
    }
    // No test here lets a reply go missing, so a generous wait only matters on a loaded
    // machine, where a short one would turn a slow reply into a failed transaction.
    device::TransactionTiming timing() const override { return {2000ms, 0ms, 0ms, 0ms}; }

private:
    // A reference, so the library has to outlive this object. The fixture sees to that by
    // declaring library_ ahead of access_.
    testsupport::InProcessDeviceLibrary& library_;
    device::DeviceLibrary table_;
};

// Everything one run of tavrixctl leaves behind. The two streams are kept apart because several
// tests check that a message went to one and not to the other.
struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty vector and no error, so a comparison with real
// content fails instead of throwing.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held before. Binary mode matters because images contain bytes that a
// text stream may translate on some platforms.
void writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Also binary, so a line break stays the single byte written here and the line and column numbers
// expected from the JSON parser hold.
void writeText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Leaves the id at its initial value, so callers set it where a key record refers to the macro.
// The list has to fit into the record's own action storage, since the copy does not check its
// length.
MacroRecord macro(std::u16string_view name, std::uint8_t cycles, std::vector<MacroAction> actions) {
    MacroRecord m;
    setMacroName(m, name);
    m.cycles = cycles;
    m.actionCount = static_cast<std::uint16_t>(actions.size());
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own virtual keyboard
// and its own empty folder. State carries over between the runs inside one test, which is what
// lets a test assign with one run and read back with the next.
class ConfigVerbTest : public ::testing::Test {
protected:
    // A test may end with the fault still armed. The pointer would then outlive the keyboard,
    // which is destroyed with the fixture, and the next test's first key map write would use it.
    void TearDown() override { gFailKeyMapWriteOn = nullptr; }

    // The arguments start at the verb or a global option, without a program name. Each run has
    // fresh streams, so its output holds nothing from earlier runs.
    CliRun run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = runCli(args, out, err, access_);
        return {code, out.str(), err.str()};
    }
    // Just builds the name inside the test's folder. The file need not exist, and several tests
    // rely on that for their missing inputs.
    std::string path(const std::string& name) const { return dir_.file(name).string(); }

    // Cuts one profile out of the area, where the maps lie one behind the other: with maps of 378
    // bytes, profile 2 starts at byte 756. The result is a copy, so it can serve as the "before"
    // picture for a later run. The profile has to be 0, 1 or 2, as the range is not checked.
    std::vector<std::uint8_t> keyMap(int profile) {
        const auto maps = library_.keyboard().area("keyMaps");
        const auto begin = maps.begin() + profile * static_cast<std::ptrdiff_t>(kKeyMapBlockBytes);
        return {begin, begin + static_cast<std::ptrdiff_t>(kKeyMapBlockBytes)};
    }
    // The matrix position of a key on the keyboard's own factory map.
    std::size_t positionOf(KeyCode code) {
        // The search uses the factory matrix and not the current key map, because a reassigned key
        // no longer shows its own code there. Each position takes three bytes, and the first match
        // wins.
        const auto bytes = library_.keyboard().area("defaultMatrix");
        for (std::size_t p = 0; p < kKeyMapPositions; ++p)
            if (entryKeyCode({bytes[3 * p], bytes[3 * p + 1], bytes[3 * p + 2]}) == code) return p;
        // Marks the test as failed but lets it go on. The 0 returned is a valid position, so the
        // callers' index arithmetic stays inside the map.
        ADD_FAILURE() << "key " << code << " is not on the factory map";
        return 0;
    }
    // The raw three bytes of a key as the keyboard holds them now. Position 10, for example, is
    // read from bytes 30, 31 and 32 of the profile's map.
    std::vector<std::uint8_t> entryOf(int profile, KeyCode code) {
        const auto map = keyMap(profile);
        const std::size_t p = positionOf(code);
        return {map[3 * p], map[3 * p + 1], map[3 * p + 2]};
    }
    // Uses EXPECT because GoogleTest's ASSERT macros can return only from void functions. If the
    // run failed and printed no JSON, parse throws, and that fails the test too.
    nlohmann::json keysJson(int profile) {
        CliRun r = run({"keys", "--json", "--profile", std::to_string(profile)});
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out);
    }
    // Goes through the keys verb, so it checks the way back from entry to name as well. The key
    // must be spelled as the verb prints it, since the comparison is exact. A name that is not
    // found gives a text that matches no expected assignment.
    std::string assignmentOf(int profile, const std::string& key) {
        const nlohmann::json keys = keysJson(profile);
        for (const auto& entry : keys["keys"])
            if (entry["key"] == key) return entry["assignment"];
        return "(not listed)";
    }

    // A profile file with assignments in all three profiles and two macros, the first of
    // which F1 of profile 0 plays.
    std::string richFile() {
        // The file name is fixed and the content is the same at each call, so calling this again
        // in a test rewrites the file with equal bytes and returns the same path.
        ProfileContent content;
        content.header = defaultHeaderBlock();
        // The order in the braces is kind, tag, value. For a macro the tag is the play count and
        // the value is the macro's id, so this row on F1 reads back as "macro:Hello*2".
        content.header.tables[0][0x3B] = {AssignmentKind::PlayMacro, 2, 1, 0, 0};
        content.header.tables[0][0x3A] = {AssignmentKind::SingleKey, 0, keycode::kLeftCtrl, 0, 0};
        content.header.tables[1][0x01] = {AssignmentKind::Disabled, 0, 0, 0, 0};
        content.header.tables[2][0x3C] = {AssignmentKind::Media, 0, 7, 0, 0};
        // An action is delay, key code, release. {30, 0x23, 1} is therefore "H up after 30 ms",
        // which is how the macros verb lists it.
        content.macros.push_back(macro(u"Hello", 2, {{0, 0x23, 0}, {30, 0x23, 1}}));
        content.macros.push_back(macro(u"World", 1, {{0, 0x11, 0}, {10, 0x11, 1}}));
        // The ids are what key records refer to, not the place in the list. F1's value of 1 finds
        // "Hello" through this line.
        content.macros[0].id = 1;
        content.macros[1].id = 2;
        content.header.tables[0][0x3B].value = 1;
        auto image = buildProfileImage(content);
        EXPECT_TRUE(image.has_value());
        const std::string file = path("rich.fwc");
        writeBytes(file, *image);
        return file;
    }

    // The order of these members counts: access_ takes a reference to library_, so library_ has to
    // be built first and destroyed last.
    testsupport::InProcessDeviceLibrary library_;
    TestDeviceAccess access_{library_};
    testsupport::TempFolder dir_;
};

// ------------------------------------------------------------------------------- assign, keys

struct AssignCase {
    // As typed on the command line. It may differ in case from the printed name, so the test does
    // not use it to look up the result.
    std::string key;
    // Names the key independently of its spelling: it leads to the matrix position and, through
    // englishKeyName, to the name that keys prints.
    KeyCode code;
    std::string action;
    std::vector<std::uint8_t> entry; // what the keyboard's map holds afterwards
    std::string shown;               // what keys prints for it
};

class AssignActionTest : public ConfigVerbTest, public ::testing::WithParamInterface<AssignCase> {};

// Checks each action twice, once in the keyboard's memory and once through the keys verb. An error
// made the same way in writing and reading would still show in the raw bytes.
TEST_P(AssignActionTest, WritesTheEntryAndKeysReadsItBack) {
    const AssignCase& c = GetParam();
    // Taken before the run, since the comparison at the end needs the state of profiles 1 and 2
    // from before the assignment.
    const auto otherProfiles = std::make_pair(keyMap(1), keyMap(2));
    CliRun r = run({"assign", c.key, c.action});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(entryOf(0, c.code), c.entry);
    // Looked up by the printed name and not by c.key: the row typed as "caps lock" would otherwise
    // end as "(not listed)".
    EXPECT_EQ(assignmentOf(0, englishKeyName(c.code)), c.shown);
    // The active profile went alone.
    EXPECT_EQ(std::make_pair(keyMap(1), keyMap(2)), otherProfiles);
}

// In these rows the first entry byte follows the kind of action: 0x02 for a key, 0x01 for the
// mouse, 0x03 for media, and 0x05 for functions and stop-macro. Disabled is three zero bytes. The
// two Caps Lock rows also show that names are matched without regard to case, while "key:a" is
// printed as "key:A".
INSTANTIATE_TEST_SUITE_P(
    Actions, AssignActionTest,
    ::testing::Values(
        AssignCase{"Caps Lock", 0x3A, "key:Left Ctrl", {0x02, 0x01, 0x01}, "key:Left Ctrl"},
        AssignCase{"caps lock", 0x3A, "key:a", {0x02, 0x02, 0x04}, "key:A"},
        AssignCase{"F1", 0x3B, "disable", {0x00, 0x00, 0x00}, "disabled"},
        AssignCase{"F2", 0x3C, "mouse:left", {0x01, 0x01, 0x01}, "mouse:left"},
        AssignCase{"F3", 0x3D, "mouse:wheel-down", {0x01, 0x05, 0xFF}, "mouse:wheel-down"},
        AssignCase{"F4", 0x3E, "media:mute", {0x03, 0xE2, 0x00}, "media:Mute"},
        AssignCase{"F5", 0x3F, "function:3", {0x05, 0x05, 0x03}, "function:3"},
        AssignCase{"F6", 0x40, "stop-macro", {0x05, 0x02, 0x00}, "stop-macro"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(ConfigVerbTest, DefaultGivesTheFactoryEntryBackAndAKeyOnItselfStaysDefault) {
    const auto factory = entryOf(0, 0x3A);
    ASSERT_EQ(run({"assign", "Caps Lock", "key:A"}).code, 0);
    // Needed for the comparison after the next run. If the first assign had written nothing,
    // "default" would seem to work without doing anything.
    ASSERT_NE(entryOf(0, 0x3A), factory);
    ASSERT_EQ(run({"assign", "Caps Lock", "default"}).code, 0);
    EXPECT_EQ(entryOf(0, 0x3A), factory);
    EXPECT_EQ(assignmentOf(0, "Caps Lock"), "default");
    // Putting a key on itself is reported as "default" and not as "key:Caps Lock", so the output
    // does not tell the two ways of asking apart.
    CliRun r = run({"assign", "Caps Lock", "key:Caps Lock"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Profile 0: Caps Lock = default\n");
}

TEST_F(ConfigVerbTest, KeysPrintsATableOfNameEntryAndAssignment) {
    ASSERT_EQ(run({"assign", "Caps Lock", "media:V+"}).code, 0);
    CliRun r = run({"keys"});
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind with position 0 can match only at the start, so this is a test for the beginning of
    // the output.
    EXPECT_EQ(r.out.rfind("Profile 0 (active)\nKEY               ENTRY   ASSIGNMENT\n", 0), 0u)
        << r.out;
    // The line breaks on both sides pin the whole row, so an extra column or trailing text would
    // fail. ENTRY is the three bytes in hexadecimal, here 03 E9 00.
    EXPECT_NE(r.out.find("\nCaps Lock         03E900  media:V+\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nEsc               020229  default\n"), std::string::npos) << r.out;
}

TEST_F(ConfigVerbTest, AnotherProfileChangesOnlyThatProfile) {
    const auto before0 = keyMap(0);
    const auto before1 = keyMap(1);
    // Without this, the count below would include whatever frames were logged before the assign.
    library_.keyboard().clearFrameLog();
    CliRun r = run({"assign", "--profile", "2", "Esc", "disable"});
    ASSERT_EQ(r.code, 0) << r.err;
    // One map of 378 bytes goes out in 56-byte chunks: seven key map writes, not 21.
    const auto frames = library_.keyboard().frameLog();
    // Six chunks carry 336 of the 378 bytes and a seventh carries the last 42. Sending all three
    // profiles would give three times as many.
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f[3] == 8; }),
              7);
    EXPECT_EQ(entryOf(2, 0x01), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(keyMap(0), before0);
    EXPECT_EQ(keyMap(1), before1);
    EXPECT_EQ(assignmentOf(2, "Esc"), "disabled");
    EXPECT_EQ(assignmentOf(0, "Esc"), "default");
}

// The message is a part of the expected error output, not the whole of it, so the wording around
// it may change without touching the rows.
struct RefusedCase {
    std::vector<std::string> args;
    int code;
    std::string message;
};

class AssignRefusedTest : public ConfigVerbTest,
                          public ::testing::WithParamInterface<RefusedCase> {};

// Compares the key maps of all profiles and not just the active one, so a refused command that
// wrote into the wrong profile would show up as well.
TEST_P(AssignRefusedTest, SaysWhyAndWritesNothing) {
    const RefusedCase& c = GetParam();
    const auto maps = library_.keyboard().area("keyMaps");
    CliRun r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(library_.keyboard().area("keyMaps"), maps);
}

// A name that is looked up and not found ends with 1, and a command line that is wrong in itself
// with 2. "macro:Hello*0" belongs to the second group: it is refused for its count and not as an
// unknown macro.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssignRefusedTest,
    ::testing::Values(RefusedCase{{"assign", "Caps Lok", "key:A"}, 1, "close matches: Caps Lock"},
                      RefusedCase{
                          {"assign", "F1", "key:Lefft Ctrl"}, 1, "close matches: Left Ctrl"},
                      RefusedCase{{"assign", "F1", "media:Mutte"}, 1, "close matches: Mute"},
                      RefusedCase{{"assign", "F1", "macro:Nope"}, 1, "unknown macro 'Nope'"},
                      RefusedCase{{"assign", "F1", "jump"}, 2, "unknown action 'jump'"},
                      RefusedCase{{"assign", "F1", "function:11"}, 2, "from 0 to 10"},
                      RefusedCase{{"assign", "F1", "mouse:side"}, 2, "unknown mouse function"},
                      RefusedCase{{"assign", "F1", "macro:Hello*0"}, 2, "from 1 to 255"},
                      RefusedCase{{"assign", "--profile", "3", "F1", "disable"}, 2, "0, 1 or 2"},
                      RefusedCase{{"assign", "F1"}, 2, "KEY and ACTION"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ------------------------------------------------------------------------------- macros

TEST_F(ConfigVerbTest, MacrosAreListedPlayedAndTheirCountKeptWithTheMacro) {
    // Global options are accepted before the verb, as here, and after it, as in the backup test
    // below.
    ASSERT_EQ(run({"--yes", "restore", richFile()}).code, 0);
    CliRun r = run({"macros", "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto listed = nlohmann::json::parse(r.out);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(listed["macros"].size(), 2u);
    EXPECT_EQ(listed["macros"][0]["name"], "Hello");
    EXPECT_EQ(listed["macros"][0]["cycles"], 2);
    EXPECT_EQ(listed["macros"][0]["actions"][1],
              (nlohmann::json{{"key", "H"}, {"action", "up"}, {"delayMs", 30}}));
    EXPECT_EQ(assignmentOf(0, "F1"), "macro:Hello*2");

    // The macro is found although it is typed in lower case, and its name is printed in its own
    // spelling afterwards.
    r = run({"assign", "F2", "macro:world*5"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The entry's last byte is 1 while the list below gives World the ID 2, so the two numbers
    // must not be mixed up. None of the three bytes is the play count of 5.
    EXPECT_EQ(entryOf(0, 0x3C), (std::vector<std::uint8_t>{0x05, 0x01, 0x01}));
    EXPECT_EQ(assignmentOf(0, "F2"), "macro:World*5");
    r = run({"macros"});
    // World came from the file with a count of 1 and shows 5 after the assign. The count belongs
    // to the macro, so assigning it with another count changes it for any other key that plays it
    // too.
    EXPECT_EQ(r.out, "ID   CYCLES  ACTIONS  NAME\n"
                     "1    2       2        Hello\n"
                     "2    5       2        World\n");
}

// ------------------------------------------------------------------------------- backup, restore

TEST_F(ConfigVerbTest, ABackupRestoredAfterAResetGivesTheSameKeyMapsAndMacros) {
    ASSERT_EQ(run({"--yes", "restore", richFile()}).code, 0);
    // Makes the keyboard differ from the rich file, so the backup has to come from the keyboard's
    // memory to pass the comparisons at the end.
    ASSERT_EQ(run({"assign", "--profile", "1", "F5", "mouse:middle"}).code, 0);
    const auto maps = library_.keyboard().area("keyMaps");
    const auto macros = library_.keyboard().area("macros");

    const std::string backup = path("backup.fwc");
    CliRun r = run({"backup", backup});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run({"validate", backup}).code, 0);

    library_.keyboard().reset();
    // Shows that the reset really changed the maps. Otherwise the equality after the restore would
    // prove nothing.
    ASSERT_NE(library_.keyboard().area("keyMaps"), maps);
    // Without --yes nothing is sent.
    r = run({"restore", backup});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("add --yes"), std::string::npos) << r.err;
    EXPECT_NE(library_.keyboard().area("keyMaps"), maps);

    r = run({"restore", backup, "--yes"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(library_.keyboard().area("keyMaps"), maps);
    EXPECT_EQ(library_.keyboard().area("macros"), macros);
}

TEST_F(ConfigVerbTest, RestoreReportsEveryOutcomeWithItsExitCode) {
    auto broken = readBytes(richFile());
    // Byte 31 holds the header's checksum. Flipping its lowest bit makes it wrong by one and
    // leaves the content as it was.
    broken[31] ^= 1;
    writeBytes(path("broken.fwc"), broken);
    const auto factory = library_.keyboard().area("keyMaps");

    CliRun r = run({"--yes", "restore", path("missing.fwc")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("cannot open"), std::string::npos) << r.err;

    r = run({"--yes", "restore", path("broken.fwc")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("header checksum does not match"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("has not been changed"), std::string::npos) << r.err;
    EXPECT_EQ(library_.keyboard().area("keyMaps"), factory);

    // With the keyboard gone, even a good file ends with 3, a code of its own beside 2 for a file
    // that cannot be opened and 1 for one that is refused.
    library_.unplug();
    r = run({"--yes", "restore", richFile()});
    EXPECT_EQ(r.code, 3);
    library_.plug();

    // Macros that do not fit the keyboard's 4096 bytes even without names: nothing is sent.
    ProfileContent big;
    big.header = defaultHeaderBlock();
    for (std::uint16_t id = 1; id <= 2; ++id) {
        // Two macros of 600 actions make 1200, and 4096 bytes leave less than 3.5 bytes for each.
        // The file itself is well formed; the limit is the keyboard's, so the refusal has to come
        // from restore and not from the file check.
        big.macros.push_back(macro(u"long", 1, std::vector<MacroAction>(600, {10, 0x1E, 0})));
        big.macros.back().id = id;
    }
    writeBytes(path("big.fwc"), *buildProfileImage(big));
    // The log still holds frames from the earlier runs of this test, and the check below must see
    // those of this run alone.
    library_.keyboard().clearFrameLog();
    r = run({"--yes", "restore", path("big.fwc")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("do not fit in the keyboard's memory"), std::string::npos) << r.err;
    const auto frames = library_.keyboard().frameLog();
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const auto& f) {
        return f[3] == 8 || f[3] == 10; // key map or macro memory writes
    }));

    // Armed directly before the run that should fail. Any earlier restore that got as far as
    // writing a key map would have used the fault up.
    gFailKeyMapWriteOn = &library_.keyboard();
    r = run({"--yes", "restore", richFile()});
    // 4 means the keyboard was there but the sending broke off, as against 3 for no keyboard at
    // all.
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("sending the configuration failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -102)"), std::string::npos) << r.err;
}

TEST_F(ConfigVerbTest, BackupWithoutKeyboardIsExit3AndWritesNothing) {
    library_.unplug();
    CliRun r = run({"backup", path("out.fwc")});
    EXPECT_EQ(r.code, 3);
    // The configuration has to be read before the output is created, otherwise a failed backup
    // would leave an empty or partial file under the name the user chose.
    EXPECT_FALSE(fs::exists(path("out.fwc")));
    library_.plug();
}

// ------------------------------------------------------------------------------- files

TEST_F(ConfigVerbTest, ValidateNamesTheTestThatFailed) {
    const std::string good = richFile();
    auto bytes = readBytes(good);
    // Raising the flag from 0 to 2 adds 2 to the sum over the header, so the next line adds 2 to
    // the checksum byte too. Without that, the file would fail on its checksum and the flag test
    // would not be reached. The cast lets the sum wrap at 256.
    bytes[30] = 2;
    bytes[31] = static_cast<std::uint8_t>(bytes[31] + 2);
    writeBytes(path("flag.fwc"), bytes);
    // One byte less than the smallest size a profile file can have, so this sits right at the
    // limit.
    writeBytes(path("short.fwc"), std::span(bytes).first(32831));

    struct Case {
        std::string file;
        int code;
        std::string where; // "out" or "err"
        std::string text;
    };
    const Case cases[] = {
        {good, 0, "out", ": valid (2 macros, 0 text bytes)"},
        {path("flag.fwc"), 1, "err", "invalid: flag byte above 1"},
        {path("short.fwc"), 1, "err", "invalid: shorter than 32832 bytes"},
        {path("none.fwc"), 2, "err", "cannot open"},
    };
    for (const Case& c : cases) {
        CliRun r = run({"validate", c.file});
        EXPECT_EQ(r.code, c.code) << c.file;
        // Picks the stream by row, so a message that went to the wrong one counts as missing.
        EXPECT_NE((c.where == "out" ? r.out : r.err).find(c.text), std::string::npos)
            << r.out << r.err;
    }
}

TEST_F(ConfigVerbTest, ExportThenImportOfABackupIsByteIdentical) {
    ASSERT_EQ(run({"--yes", "restore", richFile()}).code, 0);
    const std::string backup = path("backup.fwc");
    ASSERT_EQ(run({"backup", backup}).code, 0);
    // One file was written by the backup verb and the other straight by the file writer. The
    // second round also writes over the first round's x.json and x.fwc, which export and import
    // must accept.
    for (const std::string& file : {backup, richFile()}) {
        ASSERT_EQ(run({"export", file, "-o", path("x.json")}).code, 0);
        CliRun r = run({"import", path("x.json"), "-o", path("x.fwc")});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readBytes(path("x.fwc")), readBytes(file)) << file;
    }
    // Bytes behind the header's total size are named, not carried.
    auto longer = readBytes(backup);
    // One byte more than the header accounts for. Export still ends with 0, and the note about it
    // goes to the error output, so standard output stays as expected.
    longer.push_back(0x55);
    writeBytes(path("longer.fwc"), longer);
    CliRun extra = run({"export", path("longer.fwc"), "-o", path("longer.json")});
    EXPECT_EQ(extra.code, 0);
    EXPECT_NE(extra.err.find("1 bytes past the file's end"), std::string::npos) << extra.err;
    // Like backup, export names the file it wrote.
    EXPECT_EQ(extra.out, "Exported " + path("longer.fwc") + " to " + path("longer.json") + "\n");
    // Without -o the JSON form goes to standard output.
    CliRun r = run({"export", backup});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(nlohmann::json::parse(r.out)["format"], "tavrix-profile");
}

// ------------------------------------------------------------------------------- output paths

// Every output path named on the command line: a new name or a regular file is written, "-"
// is standard output, and anything else there is refused and left exactly as it was, never
// replaced by a rename (a device node once became a regular file that way).
TEST_F(ConfigVerbTest, OutputPathsAreWrittenOnlyAsANewNameOrARegularFile) {
    using testsupport::Planted;
    // Gives the keyboard a real configuration, so a backup onto each planted path has something to
    // write.
    ASSERT_EQ(run({"--yes", "restore", richFile()}).code, 0);
    const std::string rich = richFile();
    ASSERT_EQ(run({"export", rich, "-o", path("rich.json")}).code, 0);
    struct Verb {
        const char* name;
        // Builds the full command line for a given output path, since the verbs take it in
        // different places: backup as a plain argument, the other two behind -o.
        std::function<std::vector<std::string>(const std::string&)> args;
    };
    const Verb verbs[] = {
        {"backup", [](const std::string& out) { return std::vector<std::string>{"backup", out}; }},
        {"export",
         [&](const std::string& out) { return std::vector<std::string>{"export", rich, "-o", out}; }},
        {"import", [&](const std::string& out) {
             return std::vector<std::string>{"import", path("rich.json"), "-o", out};
         }}};
    for (const Verb& verb : verbs) {
        for (const Planted what : testsupport::kAllPlanted) {
            SCOPED_TRACE(std::string(verb.name) + " onto " +
                         std::string(testsupport::plantedName(what)));
            // A new folder for each pairing, because each plants something under the same name
            // "out".
            testsupport::TempFolder folder;
            const testsupport::PlantedFile planted(folder.path(), "out", what, "old", 16);
            // Passes over this one kind and goes on. GTEST_SKIP would leave the whole test here
            // and drop the remaining pairings.
            if (!planted.skipReason().empty()) continue; // the row's reason: see PlantedFiles.h
            const CliRun r = run(verb.args(planted.path().string()));
            EXPECT_EQ(planted.afterwards(), "");
            if (planted.mustBeRefused()) {
                EXPECT_EQ(r.code, 1) << r.err;
                EXPECT_NE(r.err.find(planted.path().string() + " is "), std::string::npos)
                    << r.err;
                EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
            } else {
                EXPECT_EQ(r.code, 0) << r.err;
                // Succeeding is not enough: the old content has to be gone, and the size check
                // that follows catches a file that got just its first few bytes.
                EXPECT_NE(PlantedFile::read(planted.path()), "old");
                EXPECT_GT(fs::file_size(planted.path()), 100u);
            }
        }
    }
}

TEST_F(ConfigVerbTest, ADashIsStandardOutput) {
    ASSERT_EQ(run({"--yes", "restore", richFile()}).code, 0);
    ASSERT_EQ(run({"backup", path("backup.fwc")}).code, 0);
    const auto file = readBytes(path("backup.fwc"));
    CliRun r = run({"backup", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole of standard output has to equal the file, so no status line may be mixed into it
    // when the output is "-".
    EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), file);
    EXPECT_FALSE(fs::exists(path("-")));

    r = run({"export", path("backup.fwc"), "-o", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["format"], "tavrix-profile");
    // Closes the circle: backup to JSON on standard output, then import to an image on standard
    // output, which must equal the first backup byte for byte.
    writeText(path("backup.json"), r.out);
    r = run({"import", path("backup.json"), "-o", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(std::vector<std::uint8_t>(r.out.begin(), r.out.end()), file);
}

TEST_F(ConfigVerbTest, InputFilesMayBeLinksButNeverPipes) {
    const std::string rich = richFile();
    // A link to a regular file is followed, so users may keep their profiles behind links. The
    // check concerns what the path leads to.
    fs::create_symlink(rich, path("link.fwc"));
    EXPECT_EQ(run({"validate", path("link.fwc")}).code, 0);
    ::mkfifo(path("pipe.fwc").c_str(), 0600);
    // Without a writer, an ordinary open of the pipe would wait for ever.
    for (const auto& args : {std::vector<std::string>{"validate", path("pipe.fwc")},
                             std::vector<std::string>{"export", path("pipe.fwc")},
                             std::vector<std::string>{"import", path("pipe.fwc"), "-o",
                                                      path("x.fwc")}}) {
        const CliRun r = run(args);
        // The same code as for a file that cannot be opened, since in both cases there was no
        // content to judge.
        EXPECT_EQ(r.code, 2) << args.front();
        EXPECT_NE(r.err.find("a named pipe, not a regular file"), std::string::npos) << r.err;
    }
    // The refused import must not have created its output on the way.
    EXPECT_FALSE(fs::exists(path("x.fwc")));
}

TEST_F(ConfigVerbTest, BadJsonIsExit1WithThePlaceAndNoFileIsWritten) {
    writeText(path("bad.json"), R"({"format": "tavrix-profile", "version": 1,
  "tables": [{"table": 0, "keys": [{"key": "Caps Lok", "kind": "disabled"}]}]})");
    writeText(path("syntax.json"), "{\"format\": \"tavrix-profile\",\n\"version\": 1,,}");
    const std::vector<std::uint8_t> old = {1, 2, 3};
    writeBytes(path("old.fwc"), old);

    CliRun r = run({"import", path("bad.json"), "-o", path("new.fwc")});
    EXPECT_EQ(r.code, 1);
    // The place is a JSON pointer from the root of the document, with list positions counted from
    // 0.
    EXPECT_NE(r.err.find("/tables/0/keys/0/key: unknown key name 'Caps Lok'"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(path("new.fwc")));

    // The output exists already this time. Its three bytes have to survive, so import may touch
    // the target only after the input has been read without error.
    r = run({"import", path("syntax.json"), "-o", path("old.fwc")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 2, column"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(path("old.fwc")), old);

    // The missing -o is found before the file's content matters; otherwise the bad key name would
    // give 1 here.
    EXPECT_EQ(run({"import", path("bad.json")}).code, 2); // no -o
}

// The messages come from the English language file of the given folder; the built-in wording
// stands in only when that file is missing. Key names never come from the file.
TEST_F(ConfigVerbTest, TextsComeFromTheEnglishLanguageFileWhenItIsThere) {
    const fs::path folder = path("lang");
    fs::create_directories(folder);
    // Built while the folder is still empty, so it answers with the built-in wording. The file
    // written below is read by a second object.
    const CliTexts missing(folder);
    EXPECT_EQ(missing.text("PROFILE_FORMAT_ERROR"),
              "The file %s is not a valid backup file, or it is damaged.");
    EXPECT_EQ(missing.text("MACRO_DEFAULT_NAME"), "Unnamed macro");

    writeText((folder / "Lang0409.ini").string(),
              "[TEXT]\nPROFILE_FORMAT_ERROR=Bad file %s here.\nMACRO_DEFAULT_NAME=Nameless\n");
    const CliTexts fromFile(folder);
    EXPECT_EQ(fromFile.text("PROFILE_FORMAT_ERROR"), "Bad file %s here.");
    EXPECT_EQ(fromFile.text("MACRO_DEFAULT_NAME"), "Nameless");
    // Once the file is there it replaces the built-in wording as a whole. A key it lacks gives the
    // missing-text marker and does not fall back to the built-in text.
    EXPECT_EQ(fromFile.text("MACRO_NEW_PREFIX"), std::string(kMissingText));
    EXPECT_EQ(fromFile.text("Caps Lock"), missing.text("Caps Lock"));

    // The shipped English file says what the built-in wording says.
    const CliTexts shipped(fs::path(TAVRIX_SOURCE_DIR) / "data");
    for (const char* key :
         {"MACRO_NEW_PREFIX", "MACRO_DEFAULT_NAME", "EXTRA_MACRO_TOO_LONG",
          "EXTRA_PROFILE_SPACE_TIGHT", "PROFILE_FORMAT_ERROR", "MAIN_PROMPT_INPORT"})
        EXPECT_EQ(shipped.text(key), missing.text(key)) << key;
}


// ------------------------------------------------------------------------------- diff

class DiffVerbTest : public ConfigVerbTest {
protected:
    // Starts from the rich file each time and builds a new image, so the result has a correct
    // checksum and differs from the rich file by the given change alone.
    std::string variant(const std::string& name, const std::function<void(ProfileContent&)>& change) {
        auto content = readProfileFile(rich_);
        EXPECT_TRUE(content);
        change(*content);
        auto image = buildProfileImage(*content);
        EXPECT_TRUE(image.has_value());
        writeBytes(path(name), *image);
        return path(name);
    }
    // Runs while the fixture is being constructed. That works because the base class, with the
    // folder the file goes into, is complete by then.
    std::string rich_ = richFile();
};

TEST_F(DiffVerbTest, FilePairsGiveTheirDifferencesAndExitStatus) {
    const std::string same = variant("same.fwc", [](ProfileContent& c) {
        // A window mark and a renumbered macro change nothing the keyboard would do.
        c.header.tables[1][0x10].mark = 1;
        // The id and the record that refers to it move together. With just one of them changed, F1
        // would point at no macro and the files would really differ.
        c.macros[0].id = 7;
        c.header.tables[0][0x3B].value = 7;
    });
    const std::string key = variant("key.fwc", [](ProfileContent& c) {
        c.header.tables[0][0x3A] = {AssignmentKind::SingleKey, 0, 0x1E, 0, 0};
    });
    const std::string added = variant("added.fwc", [](ProfileContent& c) {
        c.macros.push_back(macro(u"Extra", 1, {{0, 0x12, 0}, {5, 0x12, 1}, {5, 0x13, 0}}));
        c.macros.back().id = 3;
    });
    const std::string changed = variant("changed.fwc", [](ProfileContent& c) {
        // This is World's second action. The expected text calls it action 2, so the report counts
        // actions from 1 while the vector counts from 0.
        c.macros[1].actions[1].delayMs = 20;
        c.macros[1].cycles = 4;
    });
    auto broken = readBytes(rich_);
    broken[31] ^= 1;
    writeBytes(path("broken.fwc"), broken);

    struct Case {
        std::string right;
        int code;
        std::string text; // in the output, or in the error output for trouble
    };
    // The codes follow the custom of diff: 0 for the same, 1 for different, 2 for trouble.
    const Case cases[] = {
        {same, 0, " hold the same configuration\n"},
        {key, 1, "Profile 0\n  Caps Lock         key:Left Ctrl -> key:A\n"},
        {added, 1, "Macros\n  added    Extra (3 actions)\n"},
        {changed, 1,
         "Macros\n  changed  World: 2 -> 2 actions, played 1 -> 4 times, first difference at "
         "action 2: W up after 10 ms -> W up after 20 ms\n"},
        {path("broken.fwc"), 2, "broken.fwc: damaged, not compared: header checksum does not match"},
        {path("none.fwc"), 2, "none.fwc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        CliRun r = run({"diff", rich_, c.right});
        EXPECT_EQ(r.code, c.code) << r.err;
        // Trouble must leave standard output empty, so a script cannot take half a report for a
        // result. The JSON checks below do not apply to these rows.
        if (c.code >= 2) {
            EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            continue;
        }
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        if (c.code == 1) {
            EXPECT_EQ(r.out.rfind("--- " + rich_ + "\n+++ " + c.right + "\n", 0), 0u);
        }
        // The JSON form says the same, and the other order swaps the sides.
        CliRun j = run({"--json", "diff", c.right, rich_});
        // Swapping the files changes which side is called left but not whether they differ, so the
        // code has to stay the same.
        EXPECT_EQ(j.code, c.code);
        const auto json = nlohmann::json::parse(j.out);
        EXPECT_EQ(json["same"], c.code == 0);
        EXPECT_EQ(json["left"], c.right);
    }

    CliRun keyJson = run({"--json", "diff", rich_, key});
    EXPECT_EQ(nlohmann::json::parse(keyJson.out)["keys"],
              nlohmann::json::parse(
                  R"([{"profile":0,"key":"Caps Lock","left":"key:Left Ctrl","right":"key:A"}])"));
    CliRun changedJson = run({"--json", "diff", rich_, changed});
    EXPECT_EQ(nlohmann::json::parse(changedJson.out)["macros"],
              nlohmann::json::parse(R"([{"name":"World","change":"changed","leftActions":2,
                  "rightActions":2,"leftPlayCount":1,"rightPlayCount":4,"firstDifferentAction":2,
                  "leftAction":"W up after 10 ms","rightAction":"W up after 20 ms"}])"));
}

TEST_F(DiffVerbTest, AFileIsComparedWithTheKeyboardOnTheKeysItHolds) {
    const std::string backup = path("backup.fwc");
    // The backup is of the keyboard as the test finds it, so the first comparison has to come out
    // equal.
    ASSERT_EQ(run({"backup", backup}).code, 0);
    CliRun r = run({"diff", backup});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, backup + " and keyboard hold the same configuration\n");

    // Changes the keyboard and leaves the file alone. The file is the left side, so the report
    // reads from "default" in the file to "key:Esc" on the keyboard.
    ASSERT_EQ(run({"assign", "--profile", "1", "Caps Lock", "key:Esc"}).code, 0);
    r = run({"diff", backup});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "--- " + backup + "\n+++ keyboard\nProfile 1\n  Caps Lock         default -> "
                                       "key:Esc\n");

    library_.unplug();
    // The missing keyboard keeps its own code 3 and is not folded into the 2 that diff gives for
    // unreadable files.
    EXPECT_EQ(run({"diff", backup}).code, 3);
    library_.plug();
    EXPECT_EQ(run({"diff"}).code, 2);
}

} // namespace
