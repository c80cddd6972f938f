/*
 * Converts between a ProfileContent and the bytes of a profile file: header block, macro records,
 * then the text area. Reading gets the whole file, runs checkImage over it and only then picks out
 * macros and texts, because the parsing code uses the header's counts without testing them again.
 * Writing goes through buildProfileImage, which also updates the header and text offsets of the
 * content it is given, and then an atomic file write. The store functions wrap both paths with the
 * store's lock, and a load that finds a problem leaves the store as it was.
 */
#include "profiles/ProfileFile.h"

#include "base/LittleEndian.h"
#include "base/Prompts.h"
#include "base/TextFormat.h"
#include "base/TextLookup.h"
#include "profiles/ProfileStore.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <new>
#include <utility>

namespace tavrix {

// Only default contents start with these bytes. checkImage does not compare them and
// readHeaderBlock copies whatever block a file has, so a loaded content keeps its own.
const std::array<std::uint8_t, kProfileInfoBlockSize> kProfileFileInfoBlock = {
    0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x45, 0x0C, 0x04, 0x50, 0x4F, 0x1C, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// With no macros and a text size of 0xFFFFFFFF this gives 4295000127, where 32 bits would leave
// 32831. The check on reading and the size limit on writing both rest on the wide result.
std::uint64_t totalSizeFor(std::uint64_t macroCount, std::uint64_t textSize) {
    return kMacroRecordSize * macroCount + textSize + kHeaderBlockSize;
}

std::span<const std::uint8_t, kProfileFileHeaderSize> headerOf(std::span<const std::uint8_t> file) {
    return file.first<kProfileFileHeaderSize>();
}

// The file must already be known to hold record `index` whole, since staying in range is a
// precondition of subspan and first.
std::span<const std::uint8_t, kMacroRecordSize> macroBytes(std::span<const std::uint8_t> file,
                                                           std::size_t index) {
    return file.subspan(kHeaderBlockSize + index * kMacroRecordSize).first<kMacroRecordSize>();
}

// Where the text of every launch/text record lies in the text area: its even offset and its
// length in units up to the terminator. Offsets outside the area, or texts whose terminator is
// not inside it, are a problem. Records may share texts and offsets come in any order, so the
// offsets are sorted and the area is scanned once: a file cannot make this quadratic.
struct TextSpan {
    // Index across all four tables, which is also the number of the text slot.
    std::size_t record = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Works on the raw key table, before any record is parsed, and covers all 2048 records, the spare
// table's included. An offset outside the area is reported before any text is scanned for its
// terminator.
ProfileFileProblem locateTexts(std::span<const std::uint8_t> file,
                               std::span<const std::uint8_t> area, std::vector<TextSpan>& spans) {
    spans.clear();
    for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
        const std::size_t at = kKeyTableOffset + i * kKeyAssignmentBytes;
        if (!kindHasText(static_cast<AssignmentKind>(le::get16(file, at)))) continue;
        // The lowest bit is dropped, so offset 5 reads as 4. At least one unit must fit there:
        // offset 4 needs an area of 6 bytes, and with an empty area every launch or text record
        // fails.
        const std::size_t offset = le::get32(file, at + 4) & ~std::uint32_t{1};
        if (offset + 2 > area.size()) return ProfileFileProblem::TextOutside;
        spans.push_back({i, offset, 0});
    }
    // Sorting pointers lets the lengths land in the spans while those stay in record order. The
    // pointers are taken only now because a push_back above could have moved the spans.
    std::vector<TextSpan*> byOffset;
    byOffset.reserve(spans.size());
    for (TextSpan& span : spans)
        byOffset.push_back(&span);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const TextSpan* a, const TextSpan* b) { return a->offset < b->offset; });
    std::optional<std::size_t> terminator; // the last terminator found, at or after the offsets
    for (TextSpan* span : byOffset) {
        // A terminator at or past this offset still serves, because the scan that found it started
        // no later than here and met no zero on the way. With three units and a zero from offset
        // 0, texts at 0 and 4 share the terminator at 6 and get lengths 3 and 1.
        if (!terminator || *terminator < span->offset) {
            terminator.reset();
            for (std::size_t at = span->offset; at + 2 <= area.size(); at += 2)
                if (le::get16(area, at) == 0) {
                    terminator = at;
                    break;
                }
            if (!terminator) return ProfileFileProblem::TextUnterminated;
        }
        span->length = (*terminator - span->offset) / 2;
    }
    return ProfileFileProblem::None;
}

// Takes the counts as the header gives them, so the file must have passed the header and length
// tests; otherwise the subspan could reach past its end.
std::span<const std::uint8_t> textAreaOf(std::span<const std::uint8_t> file) {
    const std::uint16_t macroCount = le::get16(file, profile_header::kMacroCount);
    const std::uint32_t textSize = le::get32(file, profile_header::kTextSize);
    return file.subspan(kHeaderBlockSize + kMacroRecordSize * macroCount, textSize);
}

// Needs at least 32832 bytes. The tables follow the two 32-byte blocks without gaps, so table 1
// begins at byte 64 + 8192 = 8256.
void readHeaderBlock(std::span<const std::uint8_t> file, HeaderBlock& block) {
    std::copy_n(file.begin(), kProfileFileHeaderSize, block.fileHeader.begin());
    std::copy_n(file.begin() + kProfileFileHeaderSize, kProfileInfoBlockSize,
                block.infoBlock.begin());
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        readAssignmentTable(block.tables[t],
                            file.subspan(kKeyTableOffset + t * kAssignmentTableBytes)
                                .first<kAssignmentTableBytes>());
}

// Writes exactly the first 32832 bytes of `out` and leaves whatever lies behind them alone, so it
// can run before or after the macros and texts are placed.
void writeHeaderBlock(const HeaderBlock& block, std::span<std::uint8_t> out) {
    std::copy(block.fileHeader.begin(), block.fileHeader.end(), out.begin());
    std::copy(block.infoBlock.begin(), block.infoBlock.end(), out.begin() + kProfileFileHeaderSize);
    for (std::size_t t = 0; t < kProfileTableCount; ++t)
        writeAssignmentTable(block.tables[t],
                             out.subspan(kKeyTableOffset + t * kAssignmentTableBytes)
                                 .first<kAssignmentTableBytes>());
}

} // namespace

void ProfileContent::setText(std::size_t slot, std::u16string text) {
    // The old size has to come off while the slot still holds the old text, and the new size has
    // to be added before the text is moved away. A text counts two bytes a unit and two for its
    // terminator, so three units count 8.
    textTotal -= textSlotSize(texts[slot]);
    textTotal += static_cast<std::uint32_t>(2 * (text.size() + 1));
    texts.set(slot, std::move(text));
}

void ProfileContent::clearText(std::size_t slot) {
    // Must come before the reset, while the slot can still tell its size.
    textTotal -= textSlotSize(texts[slot]);
    texts.reset(slot);
}

void ProfileContent::clearTexts() {
    texts.clear();
    textTotal = 0;
}

// Sums the bytes in front of the checksum field and keeps the low 8 bits, so a sum of 300 gives
// 44. Leaving the field itself out lets one function serve both for setting and for testing it.
std::uint8_t headerChecksum(std::span<const std::uint8_t, kProfileFileHeaderSize> header) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < profile_header::kChecksum; ++i)
        sum += header[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

void refreshHeader(std::span<std::uint8_t, kProfileFileHeaderSize> header, std::uint16_t macroCount,
                   std::uint32_t textSize, std::uint8_t flag) {
    using namespace profile_header;
    le::put16(header, kMagic, kMagicValue);
    le::put16(header, kHeaderSize, kHeaderSizeValue);
    le::put16(header, kVersionA, kVersionAValue);
    le::put16(header, kVersionB, kVersionBValue);
    // Narrowed to 32 bits, so the caller must keep the total below 4 GiB; buildProfileImage tests
    // that before it calls.
    le::put32(header, kTotalSize, static_cast<std::uint32_t>(totalSizeFor(macroCount, textSize)));
    le::put16(header, kRecordCount, kRecordCountValue);
    le::put16(header, kMacroCount, macroCount);
    le::put32(header, kTextSize, textSize);
    le::put32(header, kReserved20, 0);
    le::put32(header, kReserved24, 0);
    le::put16(header, kReserved28, 0);
    header[kFlag] = flag;
    // Comes last, because the checksum has to see the values just stored.
    header[kChecksum] = headerChecksum(header);
}

// With no macros and no texts the header's total is 32832, the size of this block, so
// defaultProfileFile has nothing to add behind it.
HeaderBlock defaultHeaderBlock() {
    HeaderBlock block;
    refreshHeader(block.fileHeader, 0, 0, 0);
    block.infoBlock = kProfileFileInfoBlock;
    for (auto& table : block.tables)
        resetAssignmentTable(table);
    return block;
}

std::vector<std::uint8_t> defaultProfileFile() {
    std::vector<std::uint8_t> file(kHeaderBlockSize);
    writeHeaderBlock(defaultHeaderBlock(), file);
    return file;
}

std::string_view describeProfileFileProblem(ProfileFileProblem problem) {
    switch (problem) {
    case ProfileFileProblem::None:
        return "valid";
    case ProfileFileProblem::TooSmall:
        return "shorter than 32832 bytes";
    case ProfileFileProblem::TooLarge:
        return "4 GiB or larger";
    case ProfileFileProblem::BadMagic:
        return "wrong magic number";
    case ProfileFileProblem::BadHeaderSize:
        return "wrong header size field";
    case ProfileFileProblem::BadVersion:
        return "wrong version fields";
    case ProfileFileProblem::BadRecordCount:
        return "wrong key record count";
    case ProfileFileProblem::TooManyMacros:
        return "more than 100 macros";
    case ProfileFileProblem::BadFlag:
        return "flag byte above 1";
    case ProfileFileProblem::BadTotalSize:
        return "total size does not match the counts";
    case ProfileFileProblem::BadChecksum:
        return "header checksum does not match";
    case ProfileFileProblem::Truncated:
        return "file shorter than its header's total size";
    case ProfileFileProblem::BadMacroRecord:
        return "a macro record has more than 2000 actions";
    case ProfileFileProblem::TextOutside:
        return "a text offset lies outside the text area";
    case ProfileFileProblem::TextUnterminated:
        return "a text has no terminator in the text area";
    case ProfileFileProblem::Missing:
        return "no such file";
    case ProfileFileProblem::CannotOpen:
        return "cannot be opened";
    case ProfileFileProblem::NoMemory:
        return "not enough memory to read it";
    }
    return "unknown problem";
}

// Decides whether validateProfileFile shows its message. The list names the exceptions, so a
// problem added to the enumeration counts as a format problem until it is entered here.
bool isFormatProblem(ProfileFileProblem problem) {
    // A file that is not there, cannot be read or is too short to hold a header has no header
    // to find fault with.
    constexpr std::array kNoHeaderRead = {
        ProfileFileProblem::None,    ProfileFileProblem::TooSmall,   ProfileFileProblem::TooLarge,
        ProfileFileProblem::Missing, ProfileFileProblem::CannotOpen, ProfileFileProblem::NoMemory};
    return std::find(kNoHeaderRead.begin(), kNoHeaderRead.end(), problem) == kNoHeaderRead.end();
}

namespace {

// The order matters: the size is tested before the first header read, and macro records and texts
// are touched only once the counts agree with the total and the file is long enough. The first
// problem met is the one reported, so a file with a wrong magic number and a wrong checksum
// reports the magic number.
ProfileFileProblem checkImage(std::span<const std::uint8_t> file, std::vector<TextSpan>& spans) {
    using namespace profile_header;
    if (file.size() < kHeaderBlockSize) return ProfileFileProblem::TooSmall;
    if (file.size() >= kFourGiB) return ProfileFileProblem::TooLarge;
    const auto header = headerOf(file);
    if (le::get16(header, kMagic) != kMagicValue) return ProfileFileProblem::BadMagic;
    if (le::get16(header, kHeaderSize) != kHeaderSizeValue)
        return ProfileFileProblem::BadHeaderSize;
    if (le::get16(header, kVersionA) != kVersionAValue ||
        le::get16(header, kVersionB) != kVersionBValue)
        return ProfileFileProblem::BadVersion;
    const std::uint32_t total = le::get32(header, kTotalSize);
    const std::uint16_t macroCount = le::get16(header, kMacroCount);
    const std::uint32_t textSize = le::get32(header, kTextSize);
    // Such a total could not match the sum tested below either; tested here, it is reported ahead
    // of a wrong record count.
    if (total < kHeaderBlockSize) return ProfileFileProblem::BadTotalSize;
    if (le::get16(header, kRecordCount) != kRecordCountValue)
        return ProfileFileProblem::BadRecordCount;
    if (macroCount > kMacroMaxCount) return ProfileFileProblem::TooManyMacros;
    if (header[kFlag] > 1) return ProfileFileProblem::BadFlag;
    // Computed in 64 bits: a text size near 4 GiB must not wrap round to a matching total.
    if (total != totalSizeFor(macroCount, textSize)) return ProfileFileProblem::BadTotalSize;
    if (header[kChecksum] != headerChecksum(header)) return ProfileFileProblem::BadChecksum;

    // Past the header tests, everything the header promises must be in the file.
    if (file.size() < total) return ProfileFileProblem::Truncated;
    for (std::size_t m = 0; m < macroCount; ++m) {
        // parseProfileImage hands these records to loadMacroRecord, so an action count above the
        // limit has to be stopped here.
        const auto record = macroBytes(file, m);
        if (le::get16(record, macro_record::kActionCount) > kMacroMaxActions)
            return ProfileFileProblem::BadMacroRecord;
    }
    return locateTexts(file, textAreaOf(file), spans);
}

} // namespace

// Runs the same tests as parseProfileImage without building a content; the text positions are
// thrown away.
ProfileFileProblem checkProfileImage(std::span<const std::uint8_t> file) {
    std::vector<TextSpan> spans;
    return checkImage(file, spans);
}

ReadProblem<ProfileFileProblem> profileFileProblem(ProfileFileProblem problem) {
    return {problem, {}, std::string(describeProfileFileProblem(problem))};
}

// Every test is done before the content is built, so the caller gets either a complete content or
// a problem. Running out of memory is not caught here: readProfileFile and loadProfileBytes turn
// it into NoMemory.
ProfileFileOutcome<ProfileContent> parseProfileImage(std::span<const std::uint8_t> file) {
    std::vector<TextSpan> spans;
    const ProfileFileProblem found = checkImage(file, spans);
    if (found != ProfileFileProblem::None) return profileFileProblem(found);
    ProfileContent content;
    readHeaderBlock(file, content.header);
    const std::uint16_t macroCount = le::get16(file, profile_header::kMacroCount);
    content.macros.reserve(macroCount);
    for (std::size_t m = 0; m < macroCount; ++m)
        content.macros.push_back(loadMacroRecord(macroBytes(file, m)));
    const auto area = textAreaOf(file);
    for (const TextSpan& span : spans) {
        std::u16string text(span.length, u'\0');
        // The length counts units and the offset counts bytes, hence the factor 2.
        for (std::size_t k = 0; k < span.length; ++k)
            text[k] = static_cast<char16_t>(le::get16(area, span.offset + 2 * k));
        // Going through setText keeps textTotal in step with the slots. A text that several
        // records share in the file is stored and counted once for each of them.
        content.setText(span.record, std::move(text));
    }
    return content;
}

// Changes the content it writes: the header is refreshed and the value of each launch or text
// record becomes its offset in the new text area. Too many macros or an image of 4 GiB or more
// gives nullopt, and the content is then still untouched.
std::optional<std::vector<std::uint8_t>> buildProfileImage(ProfileContent& content) {
    if (content.macros.size() > kMacroMaxCount) return std::nullopt;
    const auto macroCount = static_cast<std::uint16_t>(content.macros.size());

    // A launch or text record always gets a text in the file, an empty one when its slot holds
    // none, so that every file written here loads again.
    std::uint64_t slotSum = 0;
    std::uint64_t missing = 0;
    for (const auto& [slot, text] : content.texts.held())
        slotSum += textSlotSize(TextSlot(&text));
    for (std::size_t i = 0; i < kKeyRecordCount; ++i)
        if (kindHasText(content.header.record(i).kind) && !content.texts[i]) ++missing;
    // Held texts count even when their record has since become another kind, so the area can be
    // larger than what is written into it. A missing text adds 2 bytes, its terminator alone: held
    // sizes of 6 and 10 with one text missing make 18.
    const std::uint64_t textSize =
        std::max<std::uint64_t>(content.textTotal, slotSum) + 2 * missing;
    if (totalSizeFor(macroCount, textSize) >= kFourGiB) return std::nullopt;

    refreshHeader(content.header.fileHeader, macroCount, static_cast<std::uint32_t>(textSize), 0);
    // The zero fill supplies the terminators, since the loop below stores only the units of each
    // text, and it leaves unused space at the end of the area zero.
    std::vector<std::uint8_t> file(totalSizeFor(macroCount, textSize), 0);
    const auto area = std::span<std::uint8_t>(file).subspan(
        kHeaderBlockSize + kMacroRecordSize * macroCount, textSize);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
        KeyAssignment& record = content.header.record(i);
        if (!kindHasText(record.kind)) continue;
        const std::u16string empty;
        const std::u16string& text = content.texts[i] ? *content.texts[i] : empty;
        const std::uint64_t size = 2 * (text.size() + 1);
        // A text goes in only when it fits whole, terminator included, which keeps the stores
        // below inside the area.
        if (sum + size > textSize) continue;
        for (std::size_t k = 0; k < text.size(); ++k)
            le::put16(area, sum + 2 * k, static_cast<std::uint16_t>(text[k]));
        // Texts are packed in record order and not shared: a text of two units at offset 0 takes 6
        // bytes, so the next starts at 6. Every size is even, so the offsets survive the rounding
        // in locateTexts.
        record.value = static_cast<std::uint32_t>(sum);
        sum += size;
    }
    // Has to follow the text loop, which sets the offsets in the records written here.
    writeHeaderBlock(content.header, file);
    for (std::size_t m = 0; m < macroCount; ++m)
        storeMacroRecord(content.macros[m], std::span<std::uint8_t>(file)
                                                .subspan(kHeaderBlockSize + m * kMacroRecordSize)
                                                .first<kMacroRecordSize>());
    return file;
}

namespace {

// Reads the whole file at `path` into `file`; None, or why it could not.
ProfileFileProblem readWholeFile(const std::string& path, std::vector<std::uint8_t>& file) {
    constexpr std::pair<ReadResult, ProfileFileProblem> kProblemOf[] = {
        {ReadResult::Ok, ProfileFileProblem::None},
        {ReadResult::Missing, ProfileFileProblem::Missing},
        {ReadResult::CannotOpen, ProfileFileProblem::CannotOpen},
        {ReadResult::TooLarge, ProfileFileProblem::TooLarge},
        {ReadResult::NoMemory, ProfileFileProblem::NoMemory}};
    try {
        // Profile files are chosen by the person, so a link to a regular file is read through
        // (that harms nothing); a pipe or device is refused, never waited on. Writes never
        // go through a link (writeFileBytesAtomically).
        const ReadResult result =
            readFileBytes(path, file, kFourGiB, LinkRule::FollowToRegularFile);
        for (const auto& [read, problem] : kProblemOf)
            if (read == result) return problem;
        // A read result that the table does not list counts as a file that cannot be opened.
        return ProfileFileProblem::CannotOpen;
    } catch (const std::bad_alloc&) {
        return ProfileFileProblem::NoMemory;
    }
}

} // namespace

// Loads nothing. Only a format problem is shown to the person; a file that is missing, unreadable,
// too short or too large is reported through the outcome alone, so the caller has to look at it.
ProfileFileOutcome<void> validateProfileFile(const std::string& path, Prompts& prompts,
                                             const TextLookup& texts) {
    std::vector<std::uint8_t> file;
    ProfileFileProblem found = readWholeFile(path, file);
    if (found == ProfileFileProblem::None) found = checkProfileImage(file);
    if (found == ProfileFileProblem::None) return {};
    if (isFormatProblem(found))
        // The message is no fixed-size buffer, so a long path is shown whole.
        prompts.message(
            formatWithString(texts.text("PROFILE_FORMAT_ERROR"), path, std::string::npos));
    return profileFileProblem(found);
}

ProfileFileOutcome<ProfileContent> readProfileFile(const std::string& path) {
    std::vector<std::uint8_t> file;
    if (const ProfileFileProblem found = readWholeFile(path, file);
        found != ProfileFileProblem::None)
        return profileFileProblem(found);
    // readWholeFile catches its own lack of memory; this covers the content built from the bytes,
    // which needs memory of its own.
    try {
        return parseProfileImage(file);
    } catch (const std::bad_alloc&) {
        return profileFileProblem(ProfileFileProblem::NoMemory);
    }
}

ProfileFileOutcome<void> loadProfileFile(ProfileStore& store, const std::string& path) {
    std::vector<std::uint8_t> file;
    if (const ProfileFileProblem found = readWholeFile(path, file);
        found != ProfileFileProblem::None)
        return profileFileProblem(found);
    return loadProfileBytes(store, file);
}

ProfileFileOutcome<void> loadProfileBytes(ProfileStore& store, std::span<const std::uint8_t> file) {
    try {
        // Parsed into a content of its own first, so a bad file or a lack of memory during parsing
        // returns before the store is touched.
        ProfileFileOutcome<ProfileContent> fresh = parseProfileImage(file);
        if (!fresh) return fresh.problem();
        std::lock_guard lock(store.lock); // already held by the caller; the lock is recursive
        store.content = std::move(*fresh);
        return {};
    } catch (const std::bad_alloc&) {
        return profileFileProblem(ProfileFileProblem::NoMemory);
    }
}

// Saving needs the lock as much as loading does, because buildProfileImage rewrites the header and
// text offsets inside the store. With takeLock false the caller must already hold it. The result
// does not tell a content that is too large from a lack of memory or a failed write.
bool writeProfileFile(ProfileStore& store, bool takeLock, const std::string& path,
                      FileWriteSeam* seam) {
    std::unique_lock lock(store.lock, std::defer_lock);
    if (takeLock) lock.lock();
    try {
        const auto image = buildProfileImage(store.content);
        return image && writeFileBytesAtomically(path, *image, seam);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int saveProfileCache(ProfileStore& store, bool takeLock, const std::string& path,
                     FileWriteSeam* seam) {
    std::unique_lock lock(store.lock, std::defer_lock);
    if (takeLock) lock.lock();
    std::error_code error;
    // This form reports errors instead of throwing, so a path that cannot be examined counts as no
    // cache file. The cache is therefore only rewritten here and not created.
    if (!std::filesystem::is_regular_file(path, error)) return 0;
    // The lock is held by now, taken above or by the caller, so the inner call is told not to take
    // it.
    return writeProfileFile(store, false, path, seam) ? 1 : 0;
}

// Reads no store and takes no lock: the bytes come from defaultProfileFile alone. Unlike
// saveProfileCache it does not ask whether the file exists, so it can create one.
int writeDefaultProfileFile(const std::string& path, FileWriteSeam* seam) {
    try {
        return writeFileBytesAtomically(path, defaultProfileFile(), seam) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

} // namespace tavrix
