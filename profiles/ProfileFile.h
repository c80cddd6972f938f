// The profile file: one byte format for backup files (*.fwc), the profile cache file and new
// profile files. Layout, little-endian:
//
//   0       32             file header (below)
//   32      32             device information block (fixed bytes, never tested on reading)
//   64      4 x 8192       key tables 0..3 (512 records of 16 bytes each)
//   32832   16512 x n      macro records, in list order
//   ...     T              text area: NUL-terminated UTF-16 texts of launch/text records
//
// Files are read whole and checked against their real length before a byte is used; files are
// written to a temporary file in the same folder and renamed over the old one, so a failed
// write never leaves an emptied or half-written backup or cache behind.
#pragma once

#include "base/AtomicFile.h"
#include "base/ReadOutcome.h"
#include "profiles/ProfileContent.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class Prompts;
class TextLookup;
struct ProfileStore;

namespace profile_header {
inline constexpr std::size_t kMagic = 0;        // u16 0x4446
inline constexpr std::size_t kHeaderSize = 2;   // u16 32
inline constexpr std::size_t kVersionA = 4;     // u16 3
inline constexpr std::size_t kVersionB = 6;     // u16 1
inline constexpr std::size_t kTotalSize = 8;    // u32 16512 n + T + 32832
inline constexpr std::size_t kRecordCount = 12; // u16 2048
inline constexpr std::size_t kMacroCount = 14;  // u16 n
inline constexpr std::size_t kTextSize = 16;    // u32 T
inline constexpr std::size_t kReserved20 = 20;  // u32 0
inline constexpr std::size_t kReserved24 = 24;  // u32 0
inline constexpr std::size_t kReserved28 = 28;  // u16 0
inline constexpr std::size_t kFlag = 30;        // u8, written 0, above 1 invalid
inline constexpr std::size_t kChecksum = 31;    // u8 sum of bytes 0..30

inline constexpr std::uint16_t kMagicValue = 0x4446;
inline constexpr std::uint16_t kHeaderSizeValue = 32;
inline constexpr std::uint16_t kVersionAValue = 3;
inline constexpr std::uint16_t kVersionBValue = 1;
inline constexpr std::uint16_t kRecordCountValue = 2048;
} // namespace profile_header

static_assert(profile_header::kChecksum + 1 == kProfileFileHeaderSize);
static_assert(kKeyRecordCount == profile_header::kRecordCountValue);

// Every file carries the same information block; it is written and never tested on reading.
extern const std::array<std::uint8_t, kProfileInfoBlockSize> kProfileFileInfoBlock;

// Sets every header field for n macros and T text bytes, then the checksum.
void refreshHeader(std::span<std::uint8_t, kProfileFileHeaderSize> header, std::uint16_t macroCount,
                   std::uint32_t textSize, std::uint8_t flag);
std::uint8_t headerChecksum(std::span<const std::uint8_t, kProfileFileHeaderSize> header);

// The header block of a store with no macros and no texts: refreshed header, information
// block, four tables reset to their defaults (zero records, macro-key slots tagged).
HeaderBlock defaultHeaderBlock();
// The whole default file (32832 bytes).
std::vector<std::uint8_t> defaultProfileFile();

// Why a file was judged not to be a profile file.
enum class ProfileFileProblem {
    None,
    TooSmall, // shorter than the 32832-byte header block
    TooLarge, // 4 GiB or more
    BadMagic,
    BadHeaderSize,
    BadVersion,
    BadRecordCount,
    TooManyMacros, // more than 100
    BadFlag,       // flag byte above 1
    BadTotalSize,  // total size differs from 16512 n + T + 32832
    BadChecksum,
    Truncated,        // the file is shorter than its header's total size
    BadMacroRecord,   // a macro record claims more than 2000 actions
    TextOutside,      // a text offset lies outside the text area
    TextUnterminated, // a text runs to the end of the text area without its terminator
    Missing,          // nothing at the path
    CannotOpen,       // not a regular file, or not ours to read
    NoMemory,         // too large to hold in memory
};

// A short English description for logs and the command line.
std::string_view describeProfileFileProblem(ProfileFileProblem problem);
// True for the problems the header tests find (and which are reported with the format message).
bool isFormatProblem(ProfileFileProblem problem);

// What the readers below give back: the value, or the problem with its description.
template <typename T> using ProfileFileOutcome = ReadOutcome<T, ProfileFileProblem>;
ReadProblem<ProfileFileProblem> profileFileProblem(ProfileFileProblem problem);

// Checks an in-memory file image: header tests first, then every size and offset against the
// image's real length. Never reads outside `file`.
ProfileFileProblem checkProfileImage(std::span<const std::uint8_t> file);

// Decodes a checked image into fresh content: header block, macro records, one text slot per
// launch/text record. The problem checkProfileImage finds when the image does not pass it.
ProfileFileOutcome<ProfileContent> parseProfileImage(std::span<const std::uint8_t> file);

// Builds the file image of `content`. Like the writer it serves, it refreshes the content's own
// header (counts, checksum, flag 0) and sets the text offsets of the launch/text records to
// where their texts land. Nothing when the content has more than 100 macros.
std::optional<std::vector<std::uint8_t>> buildProfileImage(ProfileContent& content);

// Checks the file at `path`, opened for reading only: good, or why not (Missing, CannotOpen,
// NoMemory, TooLarge, or what checkProfileImage finds). A malformed file (but not a missing or
// too small one) shows PROFILE_FORMAT_ERROR with the path.
ProfileFileOutcome<void> validateProfileFile(const std::string& path, Prompts& prompts,
                                             const TextLookup& texts);

// Writes the store's content to `path` (taking the store lock when takeLock is set).
// Refreshes the store's header and text offsets as a side effect. True when written.
bool writeProfileFile(ProfileStore& store, bool takeLock, const std::string& path,
                      FileWriteSeam* seam = nullptr);

// The profile cache is only ever rewritten, never created here: 1 when `path` existed and the
// store was written to it, 0 otherwise (nothing is written when the file is missing).
int saveProfileCache(ProfileStore& store, bool takeLock, const std::string& path,
                     FileWriteSeam* seam = nullptr);

// 1 when the default file was written to `path`, 0 otherwise.
int writeDefaultProfileFile(const std::string& path, FileWriteSeam* seam = nullptr);

// Loads `path` into the store; the caller holds the store lock. The file is read and checked
// whole into fresh content that replaces the store's content only when it is good, so a bad
// file leaves the store as it was. Good when loaded; the problems are validateProfileFile's.
ProfileFileOutcome<void> loadProfileFile(ProfileStore& store, const std::string& path);

// The same for a whole file image already in memory: checked and decoded into fresh content
// that replaces the store's content only when it is good. loadProfileFile reads the file and
// hands its bytes here. NoMemory when the content could not be held.
ProfileFileOutcome<void> loadProfileBytes(ProfileStore& store, std::span<const std::uint8_t> file);

// Reads `path` into fresh content without touching any store; the problems are
// validateProfileFile's.
ProfileFileOutcome<ProfileContent> readProfileFile(const std::string& path);

} // namespace tavrix
