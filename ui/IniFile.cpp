/*
 * Reads and changes INI files while keeping their comments, line order, encoding and line-break
 * style. Parsing turns the bytes into UTF-8 lines, classifies each one and indexes the first
 * occurrence of every section and key; lookups go through that index, and serializing writes the
 * lines back out. The file class on top serves reads from a cached, immutable document that it
 * reloads when size or time changes. Its writes skip the cache: under a folder lock they read the
 * file afresh, change the document in memory, replace the file and drop the cached copy.
 */
#include "ui/IniFile.h"

#include "base/AtomicFile.h"
#include "base/FileLock.h"
#include "base/FilePolicy.h"
#include "base/Utf8.h"

#include <algorithm>
#include <climits>
#include <system_error>
#include <unordered_set>

namespace tavrix {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, so the result lives only as long as that text. Line
// breaks are not stripped.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, independent of the locale. Bytes of multi-byte UTF-8 characters pass
// unchanged, so accented letters still differ by case.
std::string fold(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Builds the lookup key of the entry index: "Main" and " Key " give "main", a NUL and "key". The
// NUL keeps the pairs "ab","c" and "a","bc" apart. rebuildIndex must compose its keys in exactly
// the same way.
std::string entryKey(std::string_view section, std::string_view key) {
    std::string out = fold(trim(section));
    out.push_back('\0');
    out += fold(trim(key));
    return out;
}

// Expects the bytes after the byte order mark. The result is UTF-8, the form in which the document
// holds its lines.
std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t count = bytes.size() / 2; // an odd last byte is not a character
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = unit(2 * i);
        // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600. Without a matching partner it falls through and the next unit is
        // decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count) {
            const char16_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, u); // a lone surrogate becomes U+FFFD
    }
    return out;
}

// Counterpart of decodeUtf16, but it also writes the byte order mark, which parse needs to
// recognise the encoding next time.
std::string encodeUtf16(std::string_view text, bool bigEndian) {
    std::string out;
    auto put = [&](char16_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out.push_back(hi);
            out.push_back(lo);
        } else {
            out.push_back(lo);
            out.push_back(hi);
        }
    };
    put(0xFEFF);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = utf8CharLength(text, pos);
        const auto lead = static_cast<unsigned char>(text[pos]);
        // Stays in force when no branch below matches, as for a stray byte of 0x80 or above.
        char32_t cp = 0xFFFD;
        if (len == 1 && lead < 0x80) {
            cp = lead;
        } else if (len == 2) {
            // The masks drop the UTF-8 marker bits: C3 A9 gives (3 << 6) | 0x29 = U+00E9. They
            // also discard the sign extension of a negative char.
            cp = ((lead & 0x1F) << 6) | (text[pos + 1] & 0x3F);
        } else if (len == 3) {
            cp = ((lead & 0x0F) << 12) | ((text[pos + 1] & 0x3F) << 6) | (text[pos + 2] & 0x3F);
        } else if (len == 4) {
            cp = ((lead & 0x07) << 18) | ((text[pos + 1] & 0x3F) << 12) |
                 ((text[pos + 2] & 0x3F) << 6) | (text[pos + 3] & 0x3F);
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
        // Code points above U+FFFF need two units: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits give D83D and lower ten bits DE00.
        if (cp >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
        pos += len;
    }
    return out;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// Reads a number at the start and ignores what follows, so "12px" gives 12. Text without a digit
// after the optional sign gives nothing, which callers can tell from a real 0.
std::optional<int> parseLeadingInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (isBlank(text[pos]) || text[pos] == '\n' || text[pos] == '\r' ||
                                 text[pos] == '\v' || text[pos] == '\f'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Capping at each digit keeps long digit strings from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" still reaches INT_MIN; without a minus sign the final
        // clamp brings it down to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// ---- IniDocument ------------------------------------------------------------------------

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    // Owns the converted text that the view below points into for UTF-16 input, so it must outlive
    // the line loop.
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding_ = IniEncoding::Utf8Bom;
        text.remove_prefix(3);
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        doc.encoding_ = IniEncoding::Utf16Le;
        decoded = decodeUtf16(bytes.substr(2), false);
        text = decoded;
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        doc.encoding_ = IniEncoding::Utf16Be;
        decoded = decodeUtf16(bytes.substr(2), true);
        text = decoded;
    }

    bool eolChosen = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        Line line;
        if (end == std::string_view::npos) {
            line.text = std::string(text.substr(start));
            start = text.size();
        } else {
            line.text = std::string(text.substr(start, end - start));
            std::size_t next = end + 1;
            // A carriage return followed by a line feed is one break; either character alone also
            // ends a line.
            const bool crlf = text[end] == '\r' && next < text.size() && text[next] == '\n';
            if (crlf) ++next;
            // The first break found sets the style for the whole document, so a file with mixed
            // breaks is written back with one kind.
            if (!eolChosen) {
                doc.eol_ = crlf ? "\r\n" : std::string(1, text[end]);
                eolChosen = true;
            }
            start = next;
        }
        doc.classify(line);
        doc.lines_.push_back(std::move(line));
    }
    doc.rebuildIndex();
    return doc;
}

// Derives kind, name and value from the line's text alone, so it must run again whenever the text
// changes. Lines it cannot interpret become Other and keep their text, which is how comments and
// blank lines survive a rewrite.
void IniDocument::classify(Line& line) const {
    const std::string_view t = trim(line.text);
    line.kind = LineKind::Other;
    line.name.clear();
    line.value.clear();
    if (t.empty() || t.front() == ';' || t.front() == '#') return;
    if (t.front() == '[') {
        // A header without a closing bracket takes the rest of the line as its name; text after
        // the bracket is ignored.
        std::string_view name = t.substr(1);
        if (const auto close = name.find(']'); close != std::string_view::npos)
            name = name.substr(0, close);
        line.kind = LineKind::Section;
        line.name = std::string(trim(name));
        return;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view key = trim(t.substr(0, eq));
    if (key.empty()) return;
    // A semicolon after the value does not start a comment: "a=1 ; x" has the value "1 ; x".
    std::string_view value = trim(t.substr(eq + 1));
    // Removes one matching outer pair of quotes, which lets a value keep blanks at its ends. The
    // length test leaves a single quote character alone.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.kind = LineKind::Entry;
    line.name = std::string(key);
    line.value = std::string(value);
}

// The index stores line positions, so it must be rebuilt after any insertion or removal in lines_.
void IniDocument::rebuildIndex() {
    sectionIndex_.clear();
    entryIndex_.clear();
    std::string current;
    bool counts = false; // only the first section of a name is searched
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == LineKind::Section) {
            current = fold(line.name);
            // A repeated section name fails to insert, which hides its entries from the index.
            // Entries above the first header are hidden too, since counts starts out false.
            counts = sectionIndex_.emplace(current, i).second;
        } else if (line.kind == LineKind::Entry && counts) {
            std::string key = current;
            key.push_back('\0');
            key += fold(line.name);
            // emplace does not replace, so the first of several equal keys in a section wins.
            entryIndex_.emplace(std::move(key), i);
        }
    }
}

// The returned view points into the document: it ends with the document or with the next change to
// that line.
std::optional<std::string_view> IniDocument::find(std::string_view section,
                                                  std::string_view key) const {
    const auto it = entryIndex_.find(entryKey(section, key));
    if (it == entryIndex_.end()) return std::nullopt;
    return std::string_view(lines_[it->second].value);
}

bool IniDocument::hasSection(std::string_view section) const {
    return sectionIndex_.count(fold(trim(section))) != 0;
}

// Gives the header's position and the position one past the section's last line, so trailing blank
// lines and comments belong to the span.
std::optional<IniDocument::SectionSpan> IniDocument::span(std::string_view section) const {
    const auto it = sectionIndex_.find(fold(trim(section)));
    if (it == sectionIndex_.end()) return std::nullopt;
    std::size_t end = it->second + 1;
    while (end < lines_.size() && lines_[end].kind != LineKind::Section)
        ++end;
    return SectionSpan{it->second, end};
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    const auto s = span(section);
    if (!s) return out;
    // Keys that differ only in ASCII case count as one; the first spelling is returned, matching
    // the entry that find uses.
    std::unordered_set<std::string> seen;
    for (std::size_t i = s->header + 1; i < s->end; ++i)
        if (lines_[i].kind == LineKind::Entry && seen.insert(fold(lines_[i].name)).second)
            out.push_back(lines_[i].name);
    return out;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const auto& [name, line] : sectionIndex_)
        found.emplace_back(line, lines_[line].name);
    // Sorts by header position, so the names come out in file order and in their original
    // spelling.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

// Changes the document in memory only. An existing entry keeps its place and key spelling; a new
// one goes to the end of its section, which is created if needed.
bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    // Refuses names that would not read back as written: "a]b" would end the header early, a key
    // "a=b" would split at the first sign, and a leading bracket, semicolon or hash would change
    // the kind of line.
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        key.front() == '[' || key.front() == ';' || key.front() == '#' || !utf8IsValid(section) ||
        !utf8IsValid(key))
        return false;
    // Line breaks in a value become blanks instead of causing a refusal, since a break would start
    // a new line in the file. "a", CR, LF, "b" is stored with two blanks between the letters.
    std::string cleanValue(value);
    std::replace(cleanValue.begin(), cleanValue.end(), '\r', ' ');
    std::replace(cleanValue.begin(), cleanValue.end(), '\n', ' ');

    if (const auto it = entryIndex_.find(entryKey(section, key)); it != entryIndex_.end()) {
        Line& line = lines_[it->second];
        line.text = line.name + "=" + cleanValue;
        // Parsing the new text again makes the value in memory equal what a later load would give,
        // with outer blanks and quotes removed. The line has not moved and its name is the same,
        // so the index stays valid.
        classify(line);
        return true;
    }
    Line entry;
    entry.text = std::string(key) + "=" + cleanValue;
    classify(entry);
    if (const auto s = span(section)) {
        std::size_t at = s->end;
        // Steps back over blank lines so the gap before the next section stays below the new
        // entry. With the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4,
        // the entry is inserted at 3.
        while (at > s->header + 1 && trim(lines_[at - 1].text).empty())
            --at;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    } else {
        Line header;
        header.text = "[" + std::string(section) + "]";
        classify(header);
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(entry));
    }
    rebuildIndex();
    return true;
}

bool IniDocument::remove(std::string_view section, std::string_view key) {
    const auto it = entryIndex_.find(entryKey(section, key));
    if (it == entryIndex_.end()) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->second));
    rebuildIndex();
    return true;
}

// Every line gets the chosen break, including a last line that had none when it was read.
std::string IniDocument::serialize() const {
    std::string text;
    for (const auto& line : lines_) {
        text += line.text;
        text += eol_;
    }
    switch (encoding_) {
    case IniEncoding::Utf8:
        return text;
    case IniEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case IniEncoding::Utf16Le:
        return encodeUtf16(text, false);
    case IniEncoding::Utf16Be:
        return encodeUtf16(text, true);
    }
    return text;
}

// ---- CIniFile ---------------------------------------------------------------------------

CIniFile::CIniFile(std::filesystem::path path) : path_(std::move(path)) {}

// Returns null when there is no readable file; a missing one leaves no message. The shared pointer
// keeps a document alive for its reader even if another thread replaces the cached one meanwhile.
std::shared_ptr<const IniDocument> CIniFile::document() const {
    // Only a regular file is read: a pipe, a device or a folder reads as a missing file and is
    // never opened (base/FilePolicy.h). A link to a regular file is read through, since the
    // program's own language and layout files may be installed as links and reading harms
    // nothing; writes (edit) never go through one.
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        if (!ec && std::filesystem::exists(status))
            noteProblem(refusedFileMessage(path_, targetKind(path_)));
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec) return nullptr;
    if (size > kIniMaxFileSize) {
        noteProblem(tooLargeFileMessage(path_, kIniMaxFileSize));
        return nullptr;
    }
    // Taken before the read, so a later change shows up as a different time at the next lookup.
    const auto time = std::filesystem::last_write_time(path_, ec);
    if (ec) return nullptr;

    std::lock_guard lock(mutex_);
    if (cached_ && cachedSize_ == size && cachedTime_ == time && !cachedRacy_) return cached_;
    // The limit applies again here because the file may have grown since its size was checked.
    const auto bytes = readWholeFile(path_, kIniMaxFileSize, LinkRule::FollowToRegularFile);
    if (!bytes) return nullptr;
    auto doc = std::make_shared<const IniDocument>(IniDocument::parse(*bytes));
    // Remember what was actually read, so a file that changed while it was being read is
    // read again at the next lookup.
    cached_ = doc;
    cachedSize_ = bytes->size();
    cachedTime_ = time;
    // Modification times advance in clock ticks of a few milliseconds, so a file changed
    // within a tick of the read keeps its time and, when its size stays too, would look
    // unchanged. A copy read that soon after the last change is not trusted: the file is read
    // again until its time is safely in the past.
    cachedRacy_ = std::filesystem::file_time_type::clock::now() - time < kRacyWindow;
    return doc;
}

std::string CIniFile::problem() const {
    std::lock_guard lock(problemMutex_);
    return problem_;
}

// Uses its own mutex, apart from the one that guards the cache. Each message replaces the one
// before, and a later success does not clear it.
void CIniFile::noteProblem(std::string text) const {
    std::lock_guard lock(problemMutex_);
    problem_ = std::move(text);
}

std::string CIniFile::readString(std::string_view section, std::string_view key,
                                 std::string_view fallback, std::size_t capacity) const {
    if (capacity == 0) return {};
    const auto doc = document();
    std::optional<std::string_view> value;
    if (doc) value = doc->find(section, key);
    // The limit is one less than the capacity, as for a buffer with a terminator: 10 allows 9. A
    // key that is present but empty gives an empty string, not the fallback.
    return utf8Truncate(value ? *value : fallback, capacity - 1);
}

int CIniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const auto doc = document();
    if (!doc) return fallback;
    const auto value = doc->find(section, key);
    if (!value) return fallback;
    // Text that does not begin with a number counts as missing and gives the fallback.
    return parseLeadingInt(*value).value_or(fallback);
}

template <typename Edit> bool CIniFile::edit(Edit&& change) {
    // The read-modify-write holds the folder's lock between processes, so the window and any
    // number of tavrixctl runs changing the same file never lose each other's changes. The
    // wait for it is bounded and every open below is one that cannot block (regular files
    // only, O_NONBLOCK), so a stuck writer elsewhere makes this write fail with a message
    // rather than hold a thread (the window's, maybe) for ever.
    std::string why;
    const FileLock folderLock = FileLock::acquire(path_, why);
    if (!folderLock.locked()) {
        noteProblem(std::move(why));
        return false;
    }

    // Stays empty when there is no file yet, so the first write creates it.
    IniDocument doc;
    const PathKind kind = pathKind(path_);
    if (!isUsableOwnFile(kind)) {
        noteProblem(refusedFileMessage(path_, kind));
        return false;
    }
    if (kind == PathKind::Regular) {
        const auto bytes = readWholeFile(path_, kIniMaxFileSize);
        if (!bytes) { // never overwrite a file we could not read
            std::error_code ec;
            // A failed read does not say why, so the size is asked for again to choose the
            // message.
            const auto size = std::filesystem::file_size(path_, ec);
            noteProblem(!ec && size > kIniMaxFileSize
                            ? tooLargeFileMessage(path_, kIniMaxFileSize)
                            : "cannot read " + path_.string() + "; it is left as it is");
            return false;
        }
        doc = IniDocument::parse(*bytes);
    }
    // A refused change ends here with the file untouched and no message recorded.
    if (!change(doc)) return false;
    const bool ok = writeFileAtomically(path_, doc.serialize());
    if (!ok) {
        const std::string refused = ownFileProblem(path_);
        noteProblem(refused.empty() ? "cannot write " + path_.string() : refused);
    }
    std::lock_guard lock(mutex_);
    // Dropped even after a failed write, so the next lookup reads what is really on disk.
    cached_.reset();
    return ok;
}

bool CIniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    return edit([&](IniDocument& doc) { return doc.set(section, key, value); });
}

// All or nothing: the pairs are set on one in-memory document, and a single refused key stops the
// write for all of them.
bool CIniFile::writeStrings(std::string_view section,
                            std::span<const std::pair<std::string, std::string>> values) {
    return edit([&](IniDocument& doc) {
        for (const auto& [key, value] : values)
            if (!doc.set(section, key, value)) return false;
        return true;
    });
}

// Also returns false when the key does not exist; the file is then not rewritten.
bool CIniFile::removeKey(std::string_view section, std::string_view key) {
    return edit([&](IniDocument& doc) { return doc.remove(section, key); });
}

} // namespace tavrix
