// The profile file: byte layout of what the writer produces, the validity test with the
// format message, the loader, and the mended faults (real-length checks, fresh-store loading,
// read-only opening, atomic replacement of the old file).
#include "profiles/ProfileFile.h"

#include "macros/MacroList.h"
#include "profiles/ProfileStore.h"
#include "tests/support/FailingWriteSeam.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"
#include "base/LittleEndian.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

// Tests read the fixtures in place. A test that has to write or change a file does so in its own
// temporary folder, so the fixtures stay as they are for the next test.
const fs::path kFixtures = fs::path(TAVRIX_SOURCE_DIR) / "tests/fixtures/profiles";

// Reads the file as raw bytes. A path that cannot be opened gives an empty vector, not an error,
// so tests assert the size or compare the whole content before they index into the result.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held before. The stream closes when the function returns, so the
// bytes are out of its buffer before a test opens the path again.
void writeBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// googletest builds a new fixture object for each test, so an edit to the store, a recorded
// message or a file in the folder cannot leak from one test into the next.
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<ProfileStore>();
        initStore(*store);
    }
    // Takes one flat index over all tables: 512 records per table, so key k of table t is record t
    // * 512 + k. Record 3 * 512 + 0x11, for example, is key 0x11 of the last table. The text slots
    // use the same index.
    KeyAssignment& record(std::size_t index) { return store->content.header.record(index); }

    std::unique_ptr<ProfileStore> store;
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    testsupport::TempFolder folder;
};

TEST_F(ProfileFileTest, EmptyStoreWritesTheDefaultFile) {
    const fs::path path = folder.file("empty.fwc");
    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    const std::vector<std::uint8_t> file = readBytes(path);
    // A 64-byte header block plus 2048 records of 16 bytes gives 64 + 32768 = 32832 bytes. Without
    // macros and texts nothing follows the records.
    ASSERT_EQ(file.size(), 32832u);
    // The total size is stored little-endian at offset 8: 32832 is 0x8040, hence 0x40, 0x80, 0, 0.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 8, file.begin() + 12),
              (std::vector<std::uint8_t>{0x40, 0x80, 0x00, 0x00}));
    // The last byte of the 32-byte header is the low byte of the sum of the 31 bytes before it.
    // The info block that starts at byte 32 is not part of the sum.
    unsigned sum = 0;
    for (int i = 0; i < 31; ++i)
        sum += file[i];
    EXPECT_EQ(file[31], sum & 0xFF);
    // Four little-endian 16-bit fields: the magic 0x4446, the header size 32 and the two version
    // numbers 3 and 1. Changing one of them makes the reader refuse the file, as the header cases
    // below show.
    const std::vector<std::uint8_t> head = {0x46, 0x44, 0x20, 0x00, 0x03, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8), head);
    EXPECT_EQ(le::get16(file, 12), 2048);
    EXPECT_TRUE(
        std::equal(kProfileFileInfoBlock.begin(), kProfileFileInfoBlock.end(), file.begin() + 32));
    // Macro-key slot G1 of bank B on table 2 carries its tag; an ordinary key record is zero.
    EXPECT_EQ(le::get16(file, 64 + 2 * 8192 + 265 * 16 + 2), 0x1301);
    // A record holds its kind at byte 0, its tag at byte 2 and its value at byte 4. This reads the
    // value of record 0x1E in the first table.
    EXPECT_EQ(le::get32(file, 64 + 0x1E * 16 + 4), 0u);

    // Three sources must agree byte for byte: the store writer, the default image built in memory
    // and a stored fixture. A change of the layout therefore has to reach all three.
    EXPECT_EQ(file, defaultProfileFile());
    EXPECT_EQ(file, readBytes(kFixtures / "good_empty.fwc"))
        << "agrees with the independent writer";
    ASSERT_EQ(writeDefaultProfileFile((folder.file("default.fwc")).string()), 1);
    EXPECT_EQ(readBytes(folder.file("default.fwc")), file);
}

TEST_F(ProfileFileTest, LaunchTextAbIsPackedAndReadBack) {
    record(5).kind = AssignmentKind::LaunchProgram;
    record(5).value = 1234; // stale; the writer sets the real offset
    // A slot counts two bytes per UTF-16 unit plus a two-byte terminator: "ab" takes (2 + 1) * 2 =
    // 6 bytes. The total is kept up to date as texts are set, before anything is written.
    store->content.setText(5, u"ab");
    EXPECT_EQ(store->content.textTotal, 6u);

    const fs::path path = folder.file("ab.fwc");
    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    const std::vector<std::uint8_t> file = readBytes(path);
    ASSERT_EQ(file.size(), 32832u + 6);
    EXPECT_EQ(le::get32(file, 16), 6u) << "T";
    // With no macros the text area follows the records directly, so the last six bytes of the file
    // are the whole area: two characters and the zero terminator.
    EXPECT_EQ(std::vector<std::uint8_t>(file.end() - 6, file.end()),
              (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(le::get32(file, 64 + 5 * 16 + 4), 0u) << "record 5's value is the offset 0";
    // Writing changes the store as well: the stale 1234 is replaced in memory by the offset that
    // went into the file. Code that keeps a copy of a record across a write holds an old value.
    EXPECT_EQ(record(5).value, 0u) << "the store's own record gets the offset too";

    auto loaded = std::make_unique<ProfileStore>();
    initStore(*loaded);
    ASSERT_TRUE(loadProfileFile(*loaded, path.string()));
    ASSERT_TRUE(loaded->content.texts[5]);
    EXPECT_EQ(*loaded->content.texts[5], u"ab");
    EXPECT_EQ(textSlotSize(loaded->content.texts[5]), 6u);
    EXPECT_EQ(loaded->content.textTotal, 6u);
}

TEST_F(ProfileFileTest, WriteThenLoadGivesTheSameContent) {
    MacroRecord first = createMacro(u"first", {});
    appendMacroAction(first, {0, 0x1E, 0});
    appendMacroAction(first, {25, 0x1E, 1});
    MacroRecord second = createMacro(u"\u4e2d\u6587", {first});
    second.cycles = 9;
    store->content.macros = {first, second};
    record(512 + 0x10).kind = AssignmentKind::PlayMacro;
    record(512 + 0x10).value = 2;
    record(512 + 0x10).tag = 4;
    record(512 + 0x10).mark = 1;
    record(3 * 512 + 0x11).kind = AssignmentKind::TextBlock;
    // The emoji lies outside the 16-bit range and takes a surrogate pair, so this text is 7 units
    // long, or 16 bytes with its terminator.
    store->content.setText(3 * 512 + 0x11, u"text \U0001F600");
    record(40).kind = AssignmentKind::LaunchProgram;
    store->content.setText(40, u"/usr/bin/true");
    store->content.setText(41, u"left over from an earlier kind"); // counted, not written

    const fs::path path = folder.file("full.fwc");
    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    EXPECT_TRUE(validateProfileFile(path.string(), prompts, texts));

    auto loaded = std::make_unique<ProfileStore>();
    initStore(*loaded);
    ASSERT_TRUE(loadProfileFile(*loaded, path.string()));
    // Whole tables can be compared because the writer put the text offsets into the store's own
    // records too. Otherwise the values of the launch and text records would differ after the
    // load.
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        EXPECT_EQ(loaded->content.header.tables[t], store->content.header.tables[t])
            << "table " << t;
    EXPECT_EQ(loaded->content.header.fileHeader, store->content.header.fileHeader);
    ASSERT_EQ(loaded->content.macros.size(), 2u);
    EXPECT_EQ(macroName(loaded->content.macros[1]), u"\u4e2d\u6587");
    EXPECT_EQ(loaded->content.macros[1].cycles, 9);
    EXPECT_EQ(loaded->content.macros[0].actions[1].delayMs, 25u);
    EXPECT_EQ(*loaded->content.texts[3 * 512 + 0x11], u"text \U0001F600");
    EXPECT_EQ(*loaded->content.texts[40], u"/usr/bin/true");
    EXPECT_FALSE(loaded->content.texts[41]) << "only launch and text records carry texts";

    // Written again, the loaded store gives the same bytes but for the unused slot's room.
    ASSERT_TRUE(writeProfileFile(*loaded, true, (folder.file("again.fwc")).string()));
    const auto firstBytes = readBytes(path);
    const auto againBytes = readBytes(folder.file("again.fwc"));
    // The unused text has 30 characters, so its room is (30 + 1) * 2 = 62 bytes. The first file is
    // longer by exactly that much, because the slot is counted in the text total although no
    // record points to it.
    const std::size_t unused = textSlotSize(store->content.texts[41]);
    ASSERT_EQ(againBytes.size() + unused, firstBytes.size());
    // The first 32 bytes are left out, since the total size, text size and checksum differ between
    // the two files. From there on the shorter file equals the start of the longer one, so the
    // unused room lies at the very end.
    EXPECT_TRUE(std::equal(againBytes.begin() + 32, againBytes.end(), firstBytes.begin() + 32));
}

TEST_F(ProfileFileTest, RecordsMaySharePartsOfTextsInAnyOrder) {
    record(10).kind = AssignmentKind::LaunchProgram;
    store->content.setText(10, u"first");
    record(20).kind = AssignmentKind::TextBlock;
    store->content.setText(20, u"second");
    // Building the image also sets the offsets in the store's records: "first" takes 12 bytes at
    // offset 0 and "second" 14 bytes at offset 12. The lines below read those offsets back from
    // the store.
    auto image = buildProfileImage(store->content);
    ASSERT_TRUE(image);
    // Record 30 shares record 20's text; record 5 (before both in record order) starts inside
    // record 10's, at an odd offset that is rounded down to the character.
    auto setRecord = [&](std::size_t i, AssignmentKind kind, std::uint32_t value) {
        le::put16(*image, 64 + i * 16, static_cast<std::uint16_t>(kind));
        le::put32(*image, 64 + i * 16 + 4, value);
    };
    // Only record bytes behind the header are patched, so the header checksum still holds.
    setRecord(30, AssignmentKind::TextBlock, record(20).value);
    // Offset 0 + 3 is odd and is rounded down to 2, the second character of "first", so the text
    // read is "irst".
    setRecord(5, AssignmentKind::LaunchProgram, record(10).value + 3);
    const auto parsed = parseProfileImage(*image);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed->texts[10], u"first");
    EXPECT_EQ(*parsed->texts[20], u"second");
    EXPECT_EQ(*parsed->texts[30], u"second");
    EXPECT_EQ(*parsed->texts[5], u"irst");
    // Each record gets a copy of its own, so shared text is counted once per record: 12 + 14 + 14
    // + 10 = 50 bytes, although the image's text area holds only 26.
    EXPECT_EQ(parsed->textTotal, 12u + 14u + 14u + 10u);
}

// A record whose kind calls for a text but whose slot is empty must not carry its old value into
// the file, where the reader would refuse it as an offset outside the text area.
TEST_F(ProfileFileTest, LaunchRecordWithoutTextStillWritesALoadableFile) {
    record(77).kind = AssignmentKind::TextBlock;
    record(77).value = 0xFFFF0; // no slot: would point outside any text area
    const fs::path path = folder.file("no-text.fwc");
    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    EXPECT_TRUE(validateProfileFile(path.string(), prompts, texts));
    // This store does not go through initStore first: loading has to work on a newly built store
    // too.
    auto loaded = std::make_unique<ProfileStore>();
    ASSERT_TRUE(loadProfileFile(*loaded, path.string()));
    // The missing text comes back as an empty one. The slot is held after the load, although it
    // was not held before the write.
    ASSERT_TRUE(loaded->content.texts[77]);
    EXPECT_EQ(*loaded->content.texts[77], u"");
}

struct FixtureCase {
    const char* file;
    ProfileFileProblem problem; // None for a good file
    // Whether validation also shows the format message. A file that is missing or smaller than the
    // least possible size is refused without one; the other bad fixtures cause it.
    bool formatMessage;
};

class ProfileFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ProfileFixtureTest, ValidateAndLoadJudgeTheFixture) {
    const FixtureCase& c = GetParam();
    const std::string path = (kFixtures / c.file).string();
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    const bool good = c.problem == ProfileFileProblem::None;
    const ProfileFileOutcome<void> valid = validateProfileFile(path, prompts, texts);
    EXPECT_EQ(static_cast<bool>(valid), good);
    // A good outcome still has a problem to ask for, with kind None, so this comparison serves
    // good and bad fixtures alike.
    EXPECT_EQ(valid.problem().kind, c.problem) << valid.problem().text();
    if (!good) {
        EXPECT_EQ(valid.problem().message, describeProfileFileProblem(c.problem));
    }
    if (c.formatMessage)
        EXPECT_EQ(prompts.messages,
                  std::vector<std::string>{"PROFILE_FORMAT_ERROR [" + path + "]"});
    else
        EXPECT_TRUE(prompts.messages.empty());

    // The loader makes the same checks and leaves the store alone when the file is bad.
    auto store = std::make_unique<ProfileStore>();
    initStore(*store);
    // Marker content: a refused file must leave this macro and text in place, while a good file
    // must replace them.
    store->content.macros.push_back(createMacro(u"kept", {}));
    store->content.setText(3, u"kept");
    // The store lock is held across the load, so no other thread that respects it can see the
    // content half replaced.
    std::lock_guard lock(store->lock);
    const ProfileFileOutcome<void> loaded = loadProfileFile(*store, path);
    EXPECT_EQ(static_cast<bool>(loaded), good);
    EXPECT_EQ(loaded.problem().kind, c.problem) << loaded.problem().text();
    if (!good) {
        ASSERT_EQ(store->content.macros.size(), 1u);
        EXPECT_EQ(macroName(store->content.macros[0]), u"kept");
        EXPECT_EQ(*store->content.texts[3], u"kept");
    } else {
        // Loading replaces the content rather than merging into it, so a text in a slot the file
        // does not fill is gone.
        EXPECT_FALSE(store->content.texts[3]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProfileFixtureTest,
    ::testing::Values(
        FixtureCase{"good_empty.fwc", ProfileFileProblem::None, false},
        FixtureCase{"good_macros_texts.fwc", ProfileFileProblem::None, false},
        FixtureCase{"bad_checksum.fwc", ProfileFileProblem::BadChecksum, true},
        FixtureCase{"bad_flag_2.fwc", ProfileFileProblem::BadFlag, true},
        FixtureCase{"bad_101_macros.fwc", ProfileFileProblem::TooManyMacros, true},
        FixtureCase{"short_32831_bytes.fwc", ProfileFileProblem::TooSmall, false},
        FixtureCase{"truncated_text_area.fwc", ProfileFileProblem::Truncated, true},
        FixtureCase{"macros_beyond_data.fwc", ProfileFileProblem::Truncated, true},
        FixtureCase{"text_offset_outside.fwc", ProfileFileProblem::TextOutside, true},
        FixtureCase{"text_unterminated.fwc", ProfileFileProblem::TextUnterminated, true},
        FixtureCase{"macro_2001_actions.fwc", ProfileFileProblem::BadMacroRecord, true},
        FixtureCase{"total_size_wraps.fwc", ProfileFileProblem::BadTotalSize, true},
        FixtureCase{"does_not_exist.fwc", ProfileFileProblem::Missing, false}),
    [](const auto& info) {
        // googletest accepts only letters, digits and underscores in these names, so the part from
        // the first dot on is cut off: "bad_flag_2.fwc" becomes "bad_flag_2".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST_F(ProfileFileTest, GoodFixtureLoadsWithItsMacrosAndTexts) {
    std::lock_guard lock(store->lock);
    ASSERT_TRUE(loadProfileFile(*store, (kFixtures / "good_macros_texts.fwc").string()));
    const ProfileContent& c = store->content;
    ASSERT_EQ(c.macros.size(), 2u);
    EXPECT_EQ(macroName(c.macros[0]), u"ab");
    EXPECT_EQ(c.macros[1].actions[2].key, 0x161);
    EXPECT_EQ(*c.texts[5], u"ab");
    // Mixes an accented letter with a surrogate pair, so a reader that worked in bytes, or took
    // one unit for one character, would show here.
    EXPECT_EQ(*c.texts[3 * 512 + 0x20], u"notes \u00e9\U0001F600");
    EXPECT_EQ(c.header.record(512 + 0x1E).kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(c.header.record(512 + 0x1E).tag, 3);
}

// Each header field broken on its own in the default image, checksum repaired unless the
// checksum is what is broken, so each case is refused for its own reason.
struct HeaderCase {
    const char* what;
    std::size_t offset;
    // Bytes to overwrite: 1, 2 or 4, little-endian. Any width other than 1 or 2 is written as 4.
    int width;
    // The new content of the field, except for the checksum at offset 31, where it is added to the
    // correct byte.
    std::uint32_t value;
    ProfileFileProblem problem;
};

class ProfileHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ProfileHeaderTest, BrokenFieldIsRejected) {
    const HeaderCase& c = GetParam();
    std::vector<std::uint8_t> file = defaultProfileFile();
    // The sum is cut to one byte, so adding 0xFF is the same as subtracting 1. That gives the "one
    // too low" case without knowing the correct checksum.
    if (c.offset == 31)
        file[31] = static_cast<std::uint8_t>(file[31] + c.value); // off by `value`
    else if (c.width == 1)
        file[c.offset] = static_cast<std::uint8_t>(c.value);
    else if (c.width == 2)
        le::put16(file, c.offset, static_cast<std::uint16_t>(c.value));
    else
        le::put32(file, c.offset, c.value);
    // Without this repair a changed field could be refused for its checksum, and the two cases
    // that expect None would fail.
    if (c.offset != 31) file[31] = headerChecksum(std::span<const std::uint8_t>(file).first<32>());
    EXPECT_EQ(checkProfileImage(file), c.problem) << c.what;
}

// The default image is 32832 bytes long. A stated total of 32831 is below the smallest valid size,
// while 32834 is large enough but does not match the real length.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileHeaderTest,
    ::testing::Values(
        HeaderCase{"magic", 0, 2, 0x4447, ProfileFileProblem::BadMagic},
        HeaderCase{"header size", 2, 2, 33, ProfileFileProblem::BadHeaderSize},
        HeaderCase{"version 3", 4, 2, 4, ProfileFileProblem::BadVersion},
        HeaderCase{"version 1", 6, 2, 0, ProfileFileProblem::BadVersion},
        HeaderCase{"total below a header block", 8, 4, 32831, ProfileFileProblem::BadTotalSize},
        HeaderCase{"total not matching", 8, 4, 32834, ProfileFileProblem::BadTotalSize},
        HeaderCase{"record count", 12, 2, 2047, ProfileFileProblem::BadRecordCount},
        HeaderCase{"101 macros", 14, 2, 101, ProfileFileProblem::TooManyMacros},
        HeaderCase{"flag 2", 30, 1, 2, ProfileFileProblem::BadFlag},
        HeaderCase{"checksum one too high", 31, 1, 1, ProfileFileProblem::BadChecksum},
        HeaderCase{"checksum one too low", 31, 1, 0xFF, ProfileFileProblem::BadChecksum},
        HeaderCase{"flag 1 is fine", 30, 1, 1, ProfileFileProblem::None},
        HeaderCase{"reserved bytes are not tested", 20, 4, 0xDEADBEEF, ProfileFileProblem::None}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(ProfileFileTest, FormatMessageKeepsALongPathWhole) {
    const std::string longName(200, 'x');
    const fs::path path = folder.file(longName + ".fwc");
    std::vector<std::uint8_t> file = defaultProfileFile();
    // The checksum is left unrepaired, yet BadFlag is expected: the flag is judged before the
    // checksum. Swapping the two checks would change the reported problem.
    file[30] = 2;
    writeBytes(path, file);
    EXPECT_EQ(validateProfileFile(path.string(), prompts, texts).problem().kind,
              ProfileFileProblem::BadFlag);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The name alone is 204 characters long, so a message built in a short fixed buffer would lose
    // its end.
    EXPECT_EQ(prompts.messages[0], "PROFILE_FORMAT_ERROR [" + path.string() + "]");
}

// Makes a file immutable (even root cannot open it for writing) for the life of the object.
class ImmutableFile {
public:
    // A read-only descriptor is enough to change the flags. Setting the flag needs a privilege and
    // a file system that supports it; if any step fails, set_ stays false and the file remains as
    // it was.
    explicit ImmutableFile(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY)) {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // The flag must be cleared before the temporary folder is cleaned up, since an immutable file
    // cannot be deleted, even by root. The test's local object is destroyed before the fixture's
    // folder, which gives this order.
    ~ImmutableFile() {
        int flags = 0;
        // The flags are read again so that only this one is taken away and the others stay as they
        // are.
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time and clear the flag while the other
    // object still relies on it.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

private:
    int fd_;
    bool set_ = false;
};

TEST_F(ProfileFileTest, ReadOnlyBackupIsValidatedAndLoaded) {
    const fs::path path = folder.file("readonly.fwc");
    fs::copy_file(kFixtures / "good_macros_texts.fwc", path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Permissions do not stop a superuser; the immutable flag does, where it can be set.
    std::optional<ImmutableFile> immutable;
    // Opening for append tests write access without changing the content. If it succeeds in spite
    // of the permissions, the immutable flag is tried; if it still succeeds after that, the test
    // is skipped.
    if (std::ofstream(path, std::ios::app)) immutable.emplace(path);
    if (std::ofstream(path, std::ios::app))
        GTEST_SKIP() << "cannot make a file that refuses writing here";
    EXPECT_TRUE(validateProfileFile(path.string(), prompts, texts));
    std::lock_guard lock(store->lock);
    // Both calls have to open the file for reading only; asking for write access would fail on
    // this file.
    EXPECT_TRUE(loadProfileFile(*store, path.string()));
    EXPECT_EQ(store->content.macros.size(), 2u);
}

TEST_F(ProfileFileTest, SomethingThatIsNoFileCannotBeOpened) {
    // A folder exists, so the result is CannotOpen and not Missing. No format message appears,
    // because no content was judged.
    fs::create_directory(folder.file("folder.fwc"));
    const ProfileFileOutcome<void> valid =
        validateProfileFile((folder.file("folder.fwc")).string(), prompts, texts);
    EXPECT_FALSE(valid);
    EXPECT_EQ(valid.problem().kind, ProfileFileProblem::CannotOpen);
    EXPECT_TRUE(prompts.messages.empty());
    std::lock_guard lock(store->lock);
    // The loader says why as well, so a caller's message never reads "valid" for a failure.
    const ProfileFileOutcome<void> loaded =
        loadProfileFile(*store, (folder.file("folder.fwc")).string());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.problem().kind, ProfileFileProblem::CannotOpen);
    EXPECT_EQ(loaded.problem().message, "cannot be opened");
}

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFileWholeAndNoTemporaryBehind) {
    const fs::path path = folder.file("backup.fwc");
    const std::vector<std::uint8_t> old = readBytes(kFixtures / "good_macros_texts.fwc");
    writeBytes(path, old);
    // One macro adds 16512 bytes, so the new file would be 49344 bytes long. That makes the limit
    // of 40000 fall inside the macro record; without the macro the file would end at 32832 and
    // that write would not be cut short.
    store->content.macros.push_back(createMacro(u"new", {}));

    for (std::size_t allow : {std::size_t{0}, std::size_t{100}, std::size_t{40000}}) {
        testsupport::FailingWriteSeam seam;
        seam.allowBytes = allow;
        EXPECT_FALSE(writeProfileFile(*store, true, path.string(), &seam)) << allow;
        EXPECT_EQ(readBytes(path), old) << "after failing at byte " << allow;
        // The one entry is the backup itself. A temporary file left behind would make it two.
        EXPECT_EQ(folder.entryCount(), 1u) << "the temporary file is removed";
    }
    testsupport::FailingWriteSeam renameFails;
    // Here every byte gets written and the last step, putting the new file in place of the old
    // one, fails. The old file must survive this as well.
    renameFails.failRename = true;
    EXPECT_FALSE(writeProfileFile(*store, true, path.string(), &renameFails));
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folder.entryCount(), 1u);

    testsupport::FailingWriteSeam defaultFails;
    defaultFails.allowBytes = 0;
    EXPECT_EQ(writeDefaultProfileFile(path.string(), &defaultFails), 0);
    EXPECT_EQ(readBytes(path), old);

    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    EXPECT_EQ(readBytes(path).size(), 32832u + 16512u) << "a good write does replace the file";
    EXPECT_EQ(folder.entryCount(), 1u);
}

// Saving the cache returns 1 when an existing file was rewritten and 0 when there was none.
TEST_F(ProfileFileTest, CacheIsRewrittenButNeverCreated) {
    const fs::path cache = folder.file("$Profile0");
    store->content.macros.push_back(createMacro(u"cached", {}));
    EXPECT_EQ(saveProfileCache(*store, true, cache.string()), 0);
    EXPECT_FALSE(fs::exists(cache)) << "a missing cache stays missing";

    ASSERT_EQ(writeDefaultProfileFile(cache.string()), 1);
    EXPECT_EQ(saveProfileCache(*store, true, cache.string()), 1);
    // The larger size shows that the store's macro reached the file and that the default content
    // is gone.
    EXPECT_EQ(fs::file_size(cache), 32832u + 16512u);
}

TEST_F(ProfileFileTest, RewrittenFileKeepsItsPermissions) {
    const fs::path path = folder.file("private.fwc");
    ASSERT_EQ(writeDefaultProfileFile(path.string()), 1);
    // The old file is replaced by a new one, which would otherwise get default permissions. The
    // writer has to carry these over, or a private profile would become readable to others.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    store->content.macros.push_back(createMacro(u"x", {}));
    ASSERT_TRUE(writeProfileFile(*store, true, path.string()));
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::file_size(path), 32832u + 16512u);
}

TEST_F(ProfileFileTest, WriteIntoAMissingFolderFails) {
    EXPECT_FALSE(writeProfileFile(*store, true, (folder.file("no/such/folder.fwc")).string()));
    EXPECT_EQ(writeDefaultProfileFile((folder.file("no/such/folder.fwc")).string()), 0);
}

TEST_F(ProfileFileTest, StoreWithMoreThan100MacrosIsNotWritten) {
    // One more than the 100 macros the reader accepts. Refusing here, before a file appears, keeps
    // the writer from producing something that could not be loaded again.
    store->content.macros.resize(101);
    const fs::path path = folder.file("too-many.fwc");
    EXPECT_FALSE(writeProfileFile(*store, true, path.string()));
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace tavrix
