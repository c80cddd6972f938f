// INI files with the private-profile rules every layout, language and settings file follows.
//
// Lookup rules (the files are edited by people and by older tools, so they are forgiving):
// - section and key names compare without regard to ASCII letter case;
// - the first section of a name is the one that counts, and inside it the first key of a name;
//   a repeated section or key later in the file is ignored;
// - spaces and tabs around names and values are dropped, and a value wrapped in a matching pair
//   of single or double quotes loses them;
// - a missing file, section or key gives the caller's default; a key with nothing after '='
//   gives an empty value, which is not the same as a missing key;
// - lines starting with ';' or '#' are comments, lines without '=' are not keys, and keys
//   before the first section belong to no section.
// Files are UTF-8, with or without a byte-order mark; UTF-16 files (little or big endian) are
// read when they start with their byte-order mark. A write keeps every other line of the file
// (comments, other sections, order, line endings, encoding) and replaces the file as a whole.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrix {

// Values are read into buffers of this many characters, the terminator included.
inline constexpr std::size_t kIniValueCapacity = 260;

enum class IniEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// One parsed INI text; cheap lookups through an index built at parse time.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument parse(std::string_view bytes);

    // The value of `key` in `section` under the rules above, or nothing when missing.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Key names of the section that counts, in file order, first spelling of each.
    std::vector<std::string> keys(std::string_view section) const;
    // Names of all sections in file order (repeats left out).
    std::vector<std::string> sections() const;

    // Sets the key's value: the existing line is rewritten in place, a new key goes after the
    // last line of its section, a new section is appended. Line breaks in `value` become spaces.
    // False (and no change) when the names cannot be written as an INI line or are not UTF-8.
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's line; false when it was not there.
    bool remove(std::string_view section, std::string_view key);

    // The text in its original encoding and line endings.
    std::string serialize() const;
    IniEncoding encoding() const { return encoding_; }
    void setEncoding(IniEncoding encoding) { encoding_ = encoding; }

private:
    enum class LineKind : unsigned char { Other, Section, Entry };
    struct Line {
        std::string text; // the line as it stands, without its line break
        LineKind kind = LineKind::Other;
        std::string name;  // section or key name, trimmed
        std::string value; // entry value, trimmed and unquoted
    };
    struct SectionSpan {
        std::size_t header;
        std::size_t end; // one past the last line of the section
    };

    void classify(Line& line) const;
    void rebuildIndex();
    std::optional<SectionSpan> span(std::string_view section) const;

    std::vector<Line> lines_;
    std::string eol_ = "\n";
    IniEncoding encoding_ = IniEncoding::Utf8;
    std::unordered_map<std::string, std::size_t> sectionIndex_; // folded name -> header line
    std::unordered_map<std::string, std::size_t> entryIndex_;   // folded "section\0key" -> line
};

// A file read and written with the private-profile rules. Reads come from a parsed copy that is
// kept while the file's size and modification time stay the same, so hundreds of lookups per
// window do not re-read the file, and an edit to the file is still seen at the next lookup.
// Safe to use from several threads.
class CIniFile {
public:
    explicit CIniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The value, or `fallback` when missing, cut to `capacity` - 1 characters (capacity counts
    // the terminator of the caller's buffer, as the private-profile read does).
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback,
                           std::size_t capacity = kIniValueCapacity) const;
    // The leading decimal number of the value (optional blanks and sign, then digits, clamped to
    // int); `fallback` when the key is missing or the value does not start with a number.
    int readInt(std::string_view section, std::string_view key, int fallback) const;

    // Writes one value, creating the file and section as needed; the file is replaced
    // atomically, so a failure leaves the old file whole. False when nothing was written
    // (problem() says why). The read-modify-write holds a lock between processes on the
    // file's folder (base/FileLock.h), waited for at most a few seconds.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    // Several values of one section in one replacement of the file, so a caller that changes
    // many keys at once writes the file once; nothing is written when any of them cannot be.
    bool writeStrings(std::string_view section,
                      std::span<const std::pair<std::string, std::string>> values);
    bool removeKey(std::string_view section, std::string_view key);

    // The parsed file, or nothing when it is missing, unreadable or unreasonably large
    // (over kIniMaxFileSize). Only a regular file is read (a link is read through to one): a
    // pipe, a device or a folder at the path reads as a missing file and is never opened.
    // Writes never go through a link.
    std::shared_ptr<const IniDocument> document() const;

    // Why the last read or write that failed did (names the file), for a message to the
    // person; empty when none has failed yet.
    std::string problem() const;

private:
    void noteProblem(std::string text) const;

    template <typename Edit> bool edit(Edit&& change);

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const IniDocument> cached_;
    mutable std::uintmax_t cachedSize_ = 0;
    mutable std::filesystem::file_time_type cachedTime_{};
    mutable bool cachedRacy_ = false;
    mutable std::mutex problemMutex_;
    mutable std::string problem_;
    static constexpr std::chrono::seconds kRacyWindow{2};
};

// The leading "%d" number of `text`, or nothing when it does not start with one.
std::optional<int> parseLeadingInt(std::string_view text);

// Files larger than this are treated as unreadable rather than loaded into memory.
inline constexpr std::uintmax_t kIniMaxFileSize = 16u * 1024u * 1024u;

} // namespace tavrix
