#include "base/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <random>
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

std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    // A random part plus a process-wide counter keeps two writers (threads or processes) from
    // ever sharing a temporary file.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = path.filename().string();
    name += ".tmp-" + std::to_string(random() & 0xFFFFFFFFFFull) + "-" +
            std::to_string(counter.fetch_add(1));
    return path.parent_path() / name;
}

// Pushes the written bytes to the disk before the rename makes them the file, so a power cut
// cannot leave a renamed but empty file.
bool syncToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// True when `path` is a regular file whose content is exactly `bytes`.
bool holdsExactly(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != bytes.size()) return false;
    std::ifstream in(path, std::ios::binary);
    char chunk[4096];
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min(sizeof chunk, bytes.size() - done);
        if (!in.read(chunk, static_cast<std::streamsize>(n))) return false;
        if (!std::equal(chunk, chunk + n, bytes.begin() + static_cast<std::ptrdiff_t>(done),
                        [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }))
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam) {
    // A file that already holds exactly these bytes is left as it is: rewriting it would change
    // nothing but cost a flush to the disk (several milliseconds here), which the profile cache
    // would otherwise pay at every plug of an unchanged keyboard.
    if (holdsExactly(path, bytes)) return true;
    FileWriteSeam plain;
    FileWriteSeam& io = seam ? *seam : plain;
    const std::filesystem::path temp = temporaryBeside(path);
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        ok = io.writeBytes(out, bytes);
        out.flush();
        ok = ok && static_cast<bool>(out);
        out.close();
        ok = ok && !out.fail();
    }
    ok = ok && syncToDisk(temp);
    if (ok) {
        // The new file takes the old one's permissions, so a file the person made private
        // stays so.
        std::error_code error;
        const auto old = std::filesystem::status(path, error);
        if (!error && std::filesystem::is_regular_file(old))
            std::filesystem::permissions(temp, old.permissions(), error);
        ok = io.replace(temp, path);
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    }
    return ok;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileWriteSeam* seam) {
    return writeFileBytesAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), seam);
}

ReadResult readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxSize) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return ReadResult::Missing;
    // Folders, pipes and devices are no files to read whole (a pipe would block the reader).
    if (!std::filesystem::is_regular_file(path, error)) return ReadResult::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::CannotOpen;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return ReadResult::CannotOpen;
    const auto size = static_cast<std::uintmax_t>(end);
    if (size >= maxSize) return ReadResult::TooLarge;
    in.seekg(0, std::ios::beg);
    try {
        out.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return ReadResult::NoMemory;
    }
    std::size_t done = 0;
    char chunk[4096];
    while (done < out.size()) {
        const std::size_t n = std::min(sizeof chunk, out.size() - done);
        in.read(chunk, static_cast<std::streamsize>(n));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i)
            out[done + i] = static_cast<std::uint8_t>(chunk[i]);
        done += got;
        if (got < n) break;
    }
    // A file that shrank while being read is read as what was there.
    out.resize(done);
    return ReadResult::Ok;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         std::uintmax_t maxSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[8192];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (bytes.size() + got > maxSize) return std::nullopt;
        bytes.append(chunk, got);
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace tavrix
