// The store's round trip through the in-process virtual keyboard: assignments and macros sent
// with sendToKeyboard, read back with dumpKeyboardToFile, loaded and compared; the macro-space
// rule with the keyboard's real capacity byte; dumps that must fail without harming a file.
#include "device/DeviceBridge.h"
#include "keys/KeyMap.h"
#include "macros/MacroBlock.h"
#include "macros/MacroList.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreMacroList.h"
#include "profiles/ProfileTransfer.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"
#include "base/LittleEndian.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

// record() turns a code into a table row with keyRowFromCode, but some checks below index a table
// with kA itself, so they rely on the row of kA being equal to its code.
constexpr KeyCode kEsc = 0x01, kKey1 = 0x02, kQ = 0x10, kA = 0x1E, kB = 0x30, kF1 = 0x3B,
                  kTab = 0x0F, kCapsLock = 0x3A, kZ = 0x2C, kLeftShift = 0x2A;

// A file that cannot be opened gives an empty vector rather than an error, so a missing file
// compares equal to an empty one.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a virtual keyboard that has been brought up, a freshly initialised store and a
// temporary folder. The default matrix is read from the keyboard itself and decides which keys
// assign() accepts.
class ProfileRoundTrip : public ::testing::Test {
protected:
    // The bridge must be up before the matrix can be read, and the matrix must be read before the
    // key set is filled. A failed ASSERT here is fatal, so googletest does not run the test body
    // on a half-built fixture.
    void SetUp() override {
        device::TransactionTiming timing;
        timing.endAccessPause = std::chrono::milliseconds(0);
        bridge = std::make_unique<device::DeviceBridge>(library.table(), nullptr, timing);
        ASSERT_EQ(bridge->bringUp(), 1);
        std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
        ASSERT_EQ(bridge->readDefaultMatrix(bytes), 1);
        defaults = readKeyMapBlock(bytes);
        for (const KeyMapEntry& entry : defaults)
            keysOnKeyboard.insert(entryKeyCode(entry));
        store = std::make_unique<ProfileStore>();
        initStore(*store);
    }
    // Ends the bridge while the other members, above all the library whose call table it was built
    // on, still exist.
    void TearDown() override { bridge.reset(); }

    // Returns a reference into the store, so a change takes effect at once. It takes no lock and
    // does not check the profile number, so it suits only tests that use the store from one
    // thread.
    KeyAssignment& record(int profile, KeyCode key) {
        return store->content.header.tables[static_cast<std::size_t>(profile)][keyRowFromCode(key)];
    }
    // The ASSERT leaves only this helper, not the calling test: for a key missing from the factory
    // matrix the test is marked as failed, the record stays as it was and the test body goes on.
    void assign(int profile, KeyCode key, AssignmentKind kind, std::uint32_t value,
                std::uint16_t tag = 0) {
        ASSERT_TRUE(keysOnKeyboard.count(key)) << "key " << key << " is not on the keyboard";
        // The record takes the tag before the value, the reverse of the parameters: assign(0, kQ,
        // PlayMacro, 3, 5) stores tag 5 and value 3.
        record(profile, key) = KeyAssignment{kind, tag, value, 0, 0};
    }
    // A failed read marks the test as failed and yields a default KeyboardInfo, so the caller
    // never dereferences an empty optional.
    KeyboardInfo info() {
        const auto read = readKeyboardInfo(*bridge);
        EXPECT_TRUE(read);
        return read.value_or(KeyboardInfo{});
    }
    // The keyboard's capacity byte is its own (a write of the information block keeps it), so
    // a smaller memory is what the store is told the keyboard has.
    KeyboardInfo infoWithCapacity(std::size_t bytes) {
        KeyboardInfo keyboard = info();
        keyboard.macroCapacity = bytes;
        return keyboard;
    }
    // The command is the fourth byte of a frame, index 3. The log also holds the traffic of SetUp
    // and info(), so a test that counts commands clears it first.
    std::vector<std::uint8_t> commandsSent() {
        std::vector<std::uint8_t> commands;
        for (const auto& frame : library.keyboard().frameLog())
            commands.push_back(frame[3]);
        return commands;
    }
    // Loads into a store of its own, so nothing left in the test's store can make a comparison
    // pass. The guard refers to the lock inside the heap object; returning the pointer moves only
    // the pointer, so the unlock that follows still finds the lock in place.
    std::unique_ptr<ProfileStore> loadDump(const fs::path& path) {
        auto loaded = std::make_unique<ProfileStore>();
        initStore(*loaded);
        std::lock_guard lock(loaded->lock);
        EXPECT_TRUE(loadProfileFile(*loaded, path.string()));
        return loaded;
    }
    // Builds three macros, deletes the first, so the stored ids are 2 and 3 at positions 0, 1.
    void storeTwoMacros() {
        std::vector<MacroRecord> list;
        // createMacro receives the list built so far, and the three macros must get the ids 1, 2
        // and 3, because the tests later assign ids 2 and 3 to keys.
        for (const char16_t* name : {u"gone", u"shift-a", u"mouse"})
            list.push_back(createMacro(name, list));
        appendMacroAction(list[1], {0, kLeftShift, 0});
        appendMacroAction(list[1], {30, kA, 0});
        appendMacroAction(list[1], {40, kA, 1});
        appendMacroAction(list[1], {10, kLeftShift, 1});
        list[1].cycles = 2;
        // This macro holds the left button for 1000 ms and then turns the wheel, which has a press
        // but no release, so the round trip also covers an action without a partner.
        appendMacroAction(list[2], {0, 0x171, 0});
        appendMacroAction(list[2], {1000, 0x171, 1});
        appendMacroAction(list[2], {0, 0x162, 0});
        commitMacroList(*store, list);
        // The delete makes ids and positions differ: id 3 ends up at position 1. With only two
        // macros created, each id would equal its position + 1, and a send that wrote ids where
        // positions belong would go unnoticed.
        auto edited = loadMacroListForEdit(*store);
        // The tests call this helper before their own assign calls, so none of those has yet
        // pointed a key at the macro that goes.
        ASSERT_TRUE(macroDeleteCheck(*store, edited[0], prompts, texts));
        edited.erase(edited.begin());
        commitMacroList(*store, edited);
    }

    testsupport::InProcessDeviceLibrary library;
    std::unique_ptr<device::DeviceBridge> bridge;
    DefaultMatrix defaults{};
    std::set<KeyCode> keysOnKeyboard;
    std::unique_ptr<ProfileStore> store;
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    testsupport::TempFolder folder;
};

// Sends a mix of assignment kinds across three profiles, dumps the keyboard and compares every
// record with the store. Since a keyboard cannot hold everything a store can, the store is first
// edited into what the dump is expected to give.
TEST_F(ProfileRoundTrip, AssignmentsAndMacrosComeBackFromTheKeyboard) {
    storeTwoMacros();
    assign(0, kA, AssignmentKind::SingleKey, kB);
    assign(0, kB, AssignmentKind::SingleKey, 0x171); // left mouse button
    assign(0, kQ, AssignmentKind::PlayMacro, 3, 5);  // the macro at position 1
    assign(0, kEsc, AssignmentKind::Disabled, 0);
    assign(1, kF1, AssignmentKind::Media, 7); // mute
    assign(1, kKey1, AssignmentKind::FunctionKey, 4);
    assign(1, kTab, AssignmentKind::StopMacro, 0);
    assign(1, kZ, AssignmentKind::SingleKey, kLeftShift);
    assign(2, kA, AssignmentKind::PlayMacro, 2, 1);         // the macro at position 0
    assign(2, kCapsLock, AssignmentKind::SingleKey, 0x162); // wheel down
    assign(2, kB, AssignmentKind::LaunchProgram, 0);
    // The texts form one flat list with 512 slots per profile, so those of profile 2 start at 2 *
    // 512 = 1024 and the key's row is added to that.
    store->content.setText(2 * 512 + keyRowFromCode(kB), u"/usr/bin/true");
    assign(2, kQ, AssignmentKind::TextBlock, 0);
    store->content.setText(2 * 512 + keyRowFromCode(kQ), u"hello");

    const KeyboardInfo keyboard = info();
    // A dump with the active profile -1 fails, so the rest of the test needs a known profile.
    ASSERT_GE(keyboard.activeProfile, 0);
    ASSERT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 1);
    // The streamed message is evaluated only when the expectation fails, and then the list has at
    // least one entry, so front() is not called on an empty list.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();

    const fs::path dump = folder.file("dump.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, keyboard.activeProfile, defaults, dump.string(), texts),
              1);
    EXPECT_TRUE(validateProfileFile(dump.string(), prompts, texts));
    const auto loaded = loadDump(dump);

    // What the keyboard cannot hold comes back as what it was given: the play count and the
    // macro ids are positions, a launch key keeps its factory function, a text key is off.
    store->content.header.tables[0][keyRowFromCode(kQ)].value = 2;
    store->content.header.tables[0][keyRowFromCode(kQ)].tag = 0;
    // Macro id 2 was stored at position 0 and comes back as position + 1, which is 1. In the same
    // way id 3 at position 1 became 2 above.
    store->content.header.tables[2][keyRowFromCode(kA)].value = 1;
    store->content.header.tables[2][keyRowFromCode(kA)].tag = 0;
    store->content.header.tables[2][keyRowFromCode(kB)] = KeyAssignment{};
    store->content.header.tables[2][keyRowFromCode(kQ)] =
        KeyAssignment{AssignmentKind::Disabled, 0, 0, 0, 0};
    // All rows are compared, not just the assigned ones, so a send that disturbed an untouched key
    // would show as well.
    for (std::size_t p = 0; p < 3; ++p)
        for (std::size_t row = 0; row < kAssignmentRows; ++row)
            EXPECT_EQ(loaded->content.header.tables[p][row], store->content.header.tables[p][row])
                << "profile " << p << " row " << row;
    for (const KeyAssignment& r : loaded->content.header.tables[3])
        EXPECT_EQ(r, KeyAssignment{}) << "table 3 of a dump is all zero";

    ASSERT_EQ(loaded->content.macros.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const MacroRecord& sent = store->content.macros[i];
        const MacroRecord& got = loaded->content.macros[i];
        EXPECT_EQ(got.id, i + 1) << "ids are positions + 1 after a read-back";
        EXPECT_EQ(macroName(got), macroName(sent));
        EXPECT_EQ(got.cycles, sent.cycles);
        // The loop below indexes both action lists with one counter, so the counts must agree
        // before it starts.
        ASSERT_EQ(got.actionCount, sent.actionCount);
        for (std::size_t a = 0; a < got.actionCount; ++a) {
            EXPECT_EQ(got.actions[a].key, sent.actions[a].key) << i << "/" << a;
            EXPECT_EQ(got.actions[a].delayMs, sent.actions[a].delayMs) << i << "/" << a;
            EXPECT_EQ(got.actions[a].release, sent.actions[a].release) << i << "/" << a;
        }
    }
}

// Profiles 0 and 1 each get a change, and only the active one may reach the keyboard. Profile 2
// has none and would match the factory map even if it were sent, so the test needs the active
// profile to be 0 or 1.
TEST_F(ProfileRoundTrip, OnlyTheActiveProfileIsSentUnlessAllAreAsked) {
    assign(0, kA, AssignmentKind::Disabled, 0);
    assign(1, kA, AssignmentKind::Disabled, 0);
    const KeyboardInfo keyboard = info();
    library.keyboard().clearFrameLog();
    ASSERT_EQ(sendToKeyboard(*store, false, *bridge, keyboard, defaults, prompts, texts), 1);
    const auto maps = library.keyboard().area("keyMaps");
    const std::vector<std::uint8_t> factory = library.keyboard().area("defaultMatrix");
    for (int p = 0; p < 3; ++p) {
        // The key maps lie one after another with 378 bytes per profile, so the map of profile 2
        // starts at byte 756.
        const bool same = std::equal(factory.begin(), factory.end(), maps.begin() + p * 378);
        EXPECT_EQ(same, p != keyboard.activeProfile) << "profile " << p;
    }
    const auto sent = commandsSent();
    // Sending all three profiles would give 21 packets with this command instead of 7.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 8), 7) << "one key map of seven packets";

    // Without a known active profile nothing is sent.
    KeyboardInfo unknown = keyboard;
    unknown.activeProfile = -1;
    // Cleared again so that the seven packets of the first send do not count. The empty log
    // expected below means that not even a read goes out.
    library.keyboard().clearFrameLog();
    EXPECT_EQ(sendToKeyboard(*store, false, *bridge, unknown, defaults, prompts, texts), 0);
    EXPECT_TRUE(commandsSent().empty());
}

TEST_F(ProfileRoundTrip, MacrosThatDoNotFitAreNotSentAtAll) {
    storeTwoMacros();
    // Gives the send a key map change too. If the maps went out before the macros were measured,
    // the keyMaps area would differ from the copy taken below.
    assign(0, kA, AssignmentKind::Disabled, 0);
    // Calling info() talks to the keyboard, so it comes before the log is cleared.
    const KeyboardInfo keyboard = infoWithCapacity(0);
    library.keyboard().clearFrameLog();
    const auto before = library.keyboard().area("keyMaps");
    EXPECT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 0);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"EXTRA_MACRO_TOO_LONG"});
    const auto sent = commandsSent();
    // Only these two commands are counted, so a send that reads from the keyboard before it gives
    // up still passes.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 8) + std::count(sent.begin(), sent.end(), 10),
              0);
    EXPECT_EQ(library.keyboard().area("keyMaps"), before);
}

TEST_F(ProfileRoundTrip, NamesDroppedForSpaceReadBackAsDefaultNames) {
    storeTwoMacros();
    // The long name is what separates the two sizes: it has to add more than the rounding below
    // can, which is at most 127 bytes, and the ASSERT checks that it does.
    setMacroName(store->content.macros[0], std::u16string(200, u'x'));
    const MacroBlockSizes sizes = macroBlockSizes(store->content.macros);
    // Rounds the bare size up to a multiple of 128: a bare size of 130 gives 257 / 128 = 2 and so
    // 256, while one of exactly 128 stays 128.
    const std::size_t capacity = (sizes.bare + 127) / 128 * 128;
    ASSERT_LT(capacity, sizes.full) << "the capacity must hold the bare block only";
    const KeyboardInfo keyboard = infoWithCapacity(capacity);
    // The send still succeeds; the message only reports that the names were left out.
    EXPECT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 1);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"EXTRA_PROFILE_SPACE_TIGHT"});

    const fs::path dump = folder.file("dump.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, keyboard.activeProfile, defaults, dump.string(), texts),
              1);
    const auto loaded = loadDump(dump);
    ASSERT_EQ(loaded->content.macros.size(), 2u);
    // The default name is the MACRO_NEW_PREFIX text from FakeTexts, "Macro ", followed by position
    // + 1. The short name "mouse" is lost as well, so names are dropped for the whole block and
    // not just for the macro that is too long.
    EXPECT_EQ(macroName(loaded->content.macros[0]), u"Macro 1");
    EXPECT_EQ(macroName(loaded->content.macros[1]), u"Macro 2");
    EXPECT_EQ(macroName(store->content.macros[1]), u"mouse") << "the store keeps its names";
}

TEST_F(ProfileRoundTrip, EmptyKeyboardDumpsToADefaultSizedFile) {
    // A keyboard whose macro memory has no magic holds no macros.
    const std::vector<std::uint8_t> noMagic(16, 0);
    // Sixteen zero bytes cover offset 0, where a valid block has its magic 0x55AA.
    ASSERT_EQ(bridge->writeMacroMemory(noMagic), 1);
    const fs::path dump = folder.file("empty.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, info().activeProfile, defaults, dump.string(), texts), 1);
    EXPECT_EQ(fs::file_size(dump), 32832u);
    const auto loaded = loadDump(dump);
    EXPECT_TRUE(loaded->content.macros.empty());
}

// Five dumps fail for different reasons, and the file is compared once after all of them. The last
// dump then succeeds on the same path, which shows that the failures came from the inputs and not
// from the path.
TEST_F(ProfileRoundTrip, FailedDumpLeavesAnExistingFileAsItWas) {
    const fs::path path = folder.file("cache");
    ASSERT_EQ(writeDefaultProfileFile(path.string()), 1);
    const auto before = readBytes(path);

    EXPECT_EQ(dumpKeyboardToFile(*bridge, -1, defaults, path.string(), texts), 0)
        << "no active profile";
    EXPECT_EQ(dumpKeyboardToFile(*bridge, 4, defaults, path.string(), texts), 0);

    // A macro block whose entry claims more actions than the block holds.
    std::vector<std::uint8_t> broken(24, 0);
    le::put16(broken, 0, 0x55AA);
    // The length of 24 matches the vector, so the block's size is not at fault. The 500 at offset
    // 18 leaves 4 bytes behind it, far too few for that many actions.
    le::put16(broken, 2, 24);
    le::put16(broken, 4, 1);
    le::put16(broken, 16, 18);
    le::put16(broken, 18, 500);
    ASSERT_EQ(bridge->writeMacroMemory(broken), 1);
    EXPECT_EQ(dumpKeyboardToFile(*bridge, 0, defaults, path.string(), texts), 0);

    // A length field too short to hold the header it is part of.
    std::vector<std::uint8_t> shortLength(16, 0);
    le::put16(shortLength, 0, 0x55AA);
    le::put16(shortLength, 2, 8);
    ASSERT_EQ(bridge->writeMacroMemory(shortLength), 1);
    EXPECT_EQ(dumpKeyboardToFile(*bridge, 0, defaults, path.string(), texts), 0);

    // The keyboard stops answering half way through.
    ASSERT_EQ(bridge->writeMacroMemory(std::vector<std::uint8_t>(16, 0)), 1);
    // The macro memory was just zeroed and so has no magic; the earlier broken blocks can no
    // longer be the cause, and the fault alone has to make this dump fail.
    library.keyboard().injectFault(VirtualKeyboard::FaultKind::StatusFF, 30);
    EXPECT_EQ(dumpKeyboardToFile(*bridge, 0, defaults, path.string(), texts), 0);
    // The fault must be removed before the final dump, which is expected to succeed.
    library.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);

    EXPECT_EQ(readBytes(path), before);
    ASSERT_EQ(dumpKeyboardToFile(*bridge, 0, defaults, path.string(), texts), 1)
        << "and then works";
}

TEST_F(ProfileRoundTrip, RestoreSendsABackupAndRewritesTheCache) {
    const fs::path fixture =
        fs::path(TAVRIX_SOURCE_DIR) / "tests/fixtures/profiles/good_macros_texts.fwc";
    const fs::path cache = folder.file("$Profile0");
    // The cache starts as a default file, so the text found in it at the end can only have come
    // from the restore.
    ASSERT_EQ(writeDefaultProfileFile(cache.string()), 1);
    const std::string cachePath = cache.string();
    const KeyboardInfo keyboard = info();

    // The pointer to the path asks for the cache to be written as well; the restores further down
    // pass nullptr and have no cache.
    const RestoreOutcome outcome = restoreFromBackup(*store, fixture.string(), &cachePath, *bridge,
                                                     keyboard, defaults, prompts, texts);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.cacheSaved, 1);
    EXPECT_TRUE(prompts.messages.empty());
    ASSERT_EQ(store->content.macros.size(), 2u);

    // The keyboard now holds the backup's macros and profile 1's macro key.
    const fs::path dump = folder.file("dump.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, keyboard.activeProfile, defaults, dump.string(), texts),
              1);
    const auto loaded = loadDump(dump);
    ASSERT_EQ(loaded->content.macros.size(), 2u);
    EXPECT_EQ(macroName(loaded->content.macros[1]), u"mouse");
    EXPECT_EQ(loaded->content.header.tables[1][kA].kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(loaded->content.header.tables[1][kA].value, 2u);
    // The cache holds the store, texts included.
    const auto cached = loadDump(cache);
    // A dump of the keyboard brings no texts back, so finding one here shows that the cache was
    // written from the store and not from the keyboard.
    EXPECT_EQ(*cached->content.texts[5], u"ab");
}

TEST_F(ProfileRoundTrip, ReloadFillsTheStoreFromTheKeyboardOrFallsBackToTheDefault) {
    storeTwoMacros();
    assign(1, kA, AssignmentKind::Disabled, 0);
    const KeyboardInfo keyboard = info();
    ASSERT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 1);

    const fs::path cache = folder.file("$Profile0");
    auto reloaded = std::make_unique<ProfileStore>();
    initStore(*reloaded);
    // Plants a text that the keyboard cannot supply, so its absence afterwards proves that the
    // reload replaced the old content instead of merging into it.
    reloaded->content.setText(9, u"edited");
    EXPECT_EQ(reloadFromKeyboard(*reloaded, *bridge, keyboard.activeProfile, defaults,
                                 cache.string(), texts),
              1);
    EXPECT_EQ(reloaded->content.macros.size(), 2u);
    EXPECT_EQ(reloaded->content.header.tables[1][kA].kind, AssignmentKind::Disabled);
    EXPECT_FALSE(reloaded->content.texts[9]);
    EXPECT_TRUE(fs::exists(cache)) << "the cache mirrors the keyboard";

    // No active profile, or a keyboard that stops answering: the default store.
    for (bool unplug : {false, true}) {
        // The previous reload removed the text, so it is planted again; otherwise the checks on
        // texts below could pass without this reload having done anything.
        reloaded->content.setText(9, u"edited");
        if (unplug) library.unplug();
        // The first pass has a keyboard that answers but no active profile, the second a valid
        // profile but no keyboard. Both return 1, like a real reload, so the result does not tell
        // which source filled the store.
        EXPECT_EQ(reloadFromKeyboard(*reloaded, *bridge, unplug ? keyboard.activeProfile : -1,
                                     defaults, cache.string(), texts),
                  1);
        EXPECT_TRUE(reloaded->content.macros.empty());
        EXPECT_EQ(reloaded->content.header.tables[1][kA].kind, AssignmentKind::Default);
        EXPECT_FALSE(reloaded->content.texts[9]);
        EXPECT_EQ(reloaded->content.textTotal, 0u);
    }
    library.plug();
}

// The cache is rewritten (a new file renamed over the old one) unless it already holds exactly
// what the keyboard gives; either way it ends up holding that, and the store is loaded from it.
TEST_F(ProfileRoundTrip, ReloadRewritesTheCacheOnlyWhenItDiffersFromTheKeyboard) {
    storeTwoMacros();
    assign(1, kA, AssignmentKind::Disabled, 0);
    const KeyboardInfo keyboard = info();
    ASSERT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 1);
    const fs::path dump = folder.file("dump.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, keyboard.activeProfile, defaults, dump.string(), texts),
              1);
    const std::vector<std::uint8_t> dumped = readBytes(dump);
    ASSERT_GT(dumped.size(), kProfileFileHeaderSize);

    struct Case {
        const char* name;
        // Takes a copy of the dumped bytes and returns what the cache file is to hold before the
        // reload.
        std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> cache; // from the dump
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {"the same bytes", [](auto bytes) { return bytes; }, false},
        {"one byte changed",
         [](auto bytes) {
             // Flipping one bit always changes the byte but keeps the length, so comparing sizes
             // alone would miss this case.
             bytes[bytes.size() / 2] ^= 0x01;
             return bytes;
         },
         true},
        {"one byte more",
         [](auto bytes) {
             // The file still begins with all the dumped bytes, so a comparison that stops at the
             // end of the dump would miss the extra one.
             bytes.push_back(0);
             return bytes;
         },
         true},
        {"the last byte missing",
         [](auto bytes) {
             bytes.pop_back();
             return bytes;
         },
         true},
        {"empty", [](auto) { return std::vector<std::uint8_t>{}; }, true},
    };
    const fs::path cache = folder.file("$Profile0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const std::vector<std::uint8_t> bytes = c.cache(dumped);
            // Truncating writes into the existing file and keeps its inode from case to case. The
            // surrounding block closes the stream, so the bytes are on file before stat and the
            // reload look at it.
            std::ofstream out(cache, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        struct stat before {};
        ASSERT_EQ(::stat(cache.c_str(), &before), 0);

        auto reloaded = std::make_unique<ProfileStore>();
        initStore(*reloaded);
        EXPECT_EQ(reloadFromKeyboard(*reloaded, *bridge, keyboard.activeProfile, defaults,
                                     cache.string(), texts),
                  1);
        EXPECT_EQ(reloaded->content.macros.size(), 2u);
        EXPECT_EQ(reloaded->content.header.tables[1][kA].kind, AssignmentKind::Disabled);
        EXPECT_EQ(readBytes(cache), dumped);
        struct stat after {};
        ASSERT_EQ(::stat(cache.c_str(), &after), 0);
        // The rewrite renames a new file over the old one, which still existed when the new
        // one was made, so a rewritten cache is another inode.
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    }
}

// Compares the keyboard's raw memory before and after instead of records. The change from macro
// ids to positions therefore does not matter here, since the memory is written from a position in
// both sends.
TEST_F(ProfileRoundTrip, BackupOfTheKeyboardRestoresTheSameMemoryAfterAReset) {
    storeTwoMacros();
    assign(0, kA, AssignmentKind::SingleKey, kB);
    assign(0, kQ, AssignmentKind::PlayMacro, 3, 5);
    assign(1, kF1, AssignmentKind::Media, 16);
    assign(2, kEsc, AssignmentKind::FunctionKey, 10);
    assign(2, kTab, AssignmentKind::StopMacro, 0);
    const KeyboardInfo keyboard = info();
    ASSERT_EQ(sendToKeyboard(*store, true, *bridge, keyboard, defaults, prompts, texts), 1);
    const auto mapsBefore = library.keyboard().area("keyMaps");
    const auto macrosBefore = library.keyboard().area("macros");
    // The block's own length is at offset 2. Only that many bytes are compared at the end, because
    // what lies behind the block in the macro area is not part of it.
    const std::size_t blockLength = le::get16(macrosBefore, 2);

    const fs::path backup = folder.file("keyboard.fwc");
    ASSERT_EQ(dumpKeyboardToFile(*bridge, keyboard.activeProfile, defaults, backup.string(), texts),
              1);
    library.keyboard().reset();
    // Proves that the reset really changed the key maps; without this the equality checked after
    // the restore would say nothing.
    ASSERT_NE(library.keyboard().area("keyMaps"), mapsBefore);

    auto fresh = std::make_unique<ProfileStore>();
    initStore(*fresh);
    // The keyboard's information is read again after the reset instead of reusing the earlier
    // copy.
    EXPECT_TRUE(restoreFromBackup(*fresh, backup.string(), nullptr, *bridge, info(), defaults,
                                  prompts, texts)
                    .succeeded());
    EXPECT_EQ(library.keyboard().area("keyMaps"), mapsBefore);
    const auto macrosAfter = library.keyboard().area("macros");
    ASSERT_GE(macrosAfter.size(), blockLength);
    EXPECT_TRUE(
        std::equal(macrosBefore.begin(), macrosBefore.begin() + blockLength, macrosAfter.begin()));
}

// One refused backup: a file name inside the fixtures folder and the messages expected in order,
// where "FORMAT" is short for the format error with the full path.
struct BadBackup {
    const char* file;
    std::vector<std::string> messages;
};

class RestoreRefusal : public ProfileRoundTrip, public ::testing::WithParamInterface<BadBackup> {};

// The store is given two macros first, so a restore that cleared or replaced it before rejecting
// the file would be noticed.
TEST_P(RestoreRefusal, BadBackupChangesNeitherStoreNorKeyboard) {
    const fs::path fixture =
        fs::path(TAVRIX_SOURCE_DIR) / "tests/fixtures/profiles" / GetParam().file;
    storeTwoMacros();
    library.keyboard().clearFrameLog();
    const RestoreOutcome outcome = restoreFromBackup(*store, fixture.string(), nullptr, *bridge,
                                                     info(), defaults, prompts, texts);
    EXPECT_FALSE(outcome.succeeded());
    std::vector<std::string> expected;
    // The full path is known only at run time, so "FORMAT" is expanded here into what the
    // PROFILE_FORMAT_ERROR entry of FakeTexts produces.
    for (const std::string& m : GetParam().messages)
        expected.push_back(m == "FORMAT" ? "PROFILE_FORMAT_ERROR [" + fixture.string() + "]" : m);
    EXPECT_EQ(prompts.messages, expected);
    const auto sent = commandsSent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 8) + std::count(sent.begin(), sent.end(), 10),
              0);
    ASSERT_EQ(store->content.macros.size(), 2u);
    EXPECT_EQ(macroName(store->content.macros[0]), u"shift-a");
}

// The first two files are refused with the format error followed by the general message; the last
// two give the general message only.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RestoreRefusal,
    ::testing::Values(BadBackup{"bad_checksum.fwc", {"FORMAT", "MAIN_PROMPT_INPORT"}},
                      BadBackup{"truncated_text_area.fwc", {"FORMAT", "MAIN_PROMPT_INPORT"}},
                      BadBackup{"short_32831_bytes.fwc", {"MAIN_PROMPT_INPORT"}},
                      BadBackup{"no_such_file.fwc", {"MAIN_PROMPT_INPORT"}}),
    [](const auto& info) {
        // Names of parameterised tests may hold only letters, digits and underscores, so the name
        // is cut at the first dot: "bad_checksum.fwc" becomes "bad_checksum".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
} // namespace tavrix
