#include "base/AtomicFile.h"

#include "base/FilePolicy.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tavrix {

bool FileWriteSeam::writeBytes(std::ostream& out, std::span<const std::uint8_t> bytes) {
    // The stream API takes char; the bytes are copied as they are.
    static_assert(sizeof(char) == sizeof(std::uint8_t));
    std::size_t done = 0;
    char chunk[4096];
    while (done < bytes.size()) {
        const std::size_t n = std::min(sizeof chunk, bytes.size() - done);
        for (std::size_t i = 0; i < n; ++i)
            chunk[i] = static_cast<char>(bytes[done + i]);
        out.write(chunk, static_cast<std::streamsize>(n));
        if (!out) return false;
        done += n;
    }
    return true;
}

bool FileWriteSeam::replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return !error;
}

namespace {

// When this program started, near enough: the time the core library was initialised.
const std::filesystem::file_time_type kProgramStart = std::filesystem::file_time_type::clock::now();

constexpr std::string_view kTemporaryMark = ".tmp-";

std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    // A random part plus a process-wide counter keeps two writers (threads or processes) from
    // ever sharing a temporary file. removeStaleTemporaries knows this pattern.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = path.filename().string();
    name += std::string(kTemporaryMark) + std::to_string(random() & 0xFFFFFFFFFFull) + "-" +
            std::to_string(counter.fetch_add(1));
    return path.parent_path() / name;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Pushes the written bytes to the disk before the rename makes them the file, so a power cut
// cannot leave a renamed but empty file.
bool syncToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes the temporary file as a new regular file of our own: O_EXCL refuses anything already
// at the name, a link included.
bool createFresh(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// True when `path` is a regular file whose content is exactly `bytes`.
bool holdsExactly(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const OpenedFile opened = openOwnFileForReading(path);
    if (opened.fd < 0) return false;
    bool same = opened.size == bytes.size();
    std::uint8_t chunk[4096];
    std::size_t done = 0;
    while (same && done < bytes.size()) {
        const std::size_t n = std::min(sizeof chunk, bytes.size() - done);
        const ssize_t got = ::read(opened.fd, chunk, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            same = false;
            break;
        }
        same = std::equal(chunk, chunk + got, bytes.begin() + static_cast<std::ptrdiff_t>(done));
        done += static_cast<std::size_t>(got);
    }
    ::close(opened.fd);
    return same;
}

// Clears a folder of the temporaries a killed writer left, the first time this program
// writes into it.
void removeStaleTemporariesOnce(const std::filesystem::path& folder) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> done;
    {
        const std::lock_guard lock(mutex);
        if (!done.insert(folder.empty() ? std::filesystem::path(".") : folder).second) return;
    }
    removeStaleTemporaries(folder.empty() ? std::filesystem::path(".") : folder);
}

} // namespace

bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam) {
    // Only a regular file, or a new name, is ever replaced: a rename over a link, a device
    // node or a pipe would destroy something that is not ours (docs/ARCHITECTURE.md, "Files").
    if (!isUsableOwnFile(pathKind(path))) {
        errno = EEXIST;
        return false;
    }
    removeStaleTemporariesOnce(path.parent_path());
    // A file that already holds exactly these bytes is left as it is: rewriting it would change
    // nothing but cost a flush to the disk (several milliseconds here), which the profile cache
    // would otherwise pay at every plug of an unchanged keyboard.
    if (holdsExactly(path, bytes)) return true;
    FileWriteSeam plain;
    FileWriteSeam& io = seam ? *seam : plain;
    const std::filesystem::path temp = temporaryBeside(path);
    if (!createFresh(temp)) return false;
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        ok = static_cast<bool>(out) && io.writeBytes(out, bytes);
        out.flush();
        ok = ok && static_cast<bool>(out);
        out.close();
        ok = ok && !out.fail();
    }
    ok = ok && syncToDisk(temp);
    if (ok) {
        // Looked at again right before the rename: what was put at the name while the bytes
        // were written is not replaced either.
        std::error_code error;
        const auto old = std::filesystem::symlink_status(path, error);
        if (!error && std::filesystem::exists(old) && !std::filesystem::is_regular_file(old)) {
            ok = false;
            errno = EEXIST;
        } else if (!error && std::filesystem::is_regular_file(old)) {
            // The new file takes the old one's permissions, so a file the person made private
            // stays so.
            std::filesystem::permissions(temp, old.permissions(), error);
        }
    }
    if (ok) ok = io.replace(temp, path);
    if (!ok) {
        const int saved = errno;
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        errno = saved;
    }
    return ok;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileWriteSeam* seam) {
    return writeFileBytesAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), seam);
}

ReadResult readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxSize, LinkRule links) {
    // Folders, pipes, devices and links are no files of ours to read whole (a pipe would block
    // the reader, a device would never end).
    const OpenedFile opened = openOwnFileForReading(path, links);
    if (opened.kind == PathKind::Missing) return ReadResult::Missing;
    if (opened.fd < 0) return ReadResult::CannotOpen;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{opened.fd};
    if (opened.size >= maxSize) return ReadResult::TooLarge;
    try {
        out.assign(static_cast<std::size_t>(opened.size), 0);
    } catch (const std::bad_alloc&) {
        return ReadResult::NoMemory;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(opened.fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ReadResult::CannotOpen;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    // A file that shrank while being read is read as what was there; one that grew, as far as
    // its size when it was opened.
    out.resize(done);
    return ReadResult::Ok;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                         LinkRule links) {
    const OpenedFile opened = openOwnFileForReading(path, links);
    if (opened.fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{opened.fd};
    if (opened.size > maxSize) return std::nullopt;
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t got = ::read(opened.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        // Still checked while reading: the file may grow after it was opened.
        if (bytes.size() + static_cast<std::size_t>(got) > maxSize) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

bool isStaleTemporaryName(std::string_view name) {
    // <name>.tmp-<digits>-<digits>, exactly as temporaryBeside makes them.
    const auto mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view tail = name.substr(mark + kTemporaryMark.size());
    const auto dash = tail.find('-');
    if (dash == std::string_view::npos) return false;
    return allDigits(tail.substr(0, dash)) && allDigits(tail.substr(dash + 1));
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder) {
    // Older than this program and older than a minute: a temporary another program is
    // writing right now is never this old, since a write lasts milliseconds.
    const auto minuteAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
    return removeStaleTemporaries(folder, std::min(kProgramStart, minuteAgo));
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder,
                                   std::filesystem::file_time_type olderThan) {
    std::size_t removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        if (!isStaleTemporaryName(entry.filename().string())) continue;
        // Only regular files: a link or a folder of that name is not one of ours.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(entry, ignored)))
            continue;
        const auto time = std::filesystem::last_write_time(entry, ignored);
        if (ignored || time >= olderThan) continue;
        if (std::filesystem::remove(entry, ignored)) ++removed;
    }
    return removed;
}

} // namespace tavrix
