#include "profiles/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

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

// A name in the target's folder that no other writer of this process picks at the same time.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path temp = path;
    temp += ".tmp" + std::to_string(stamp) + "-" + std::to_string(counter++);
    return temp;
}

} // namespace

bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam) {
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
    if (ok) {
        // The new file takes the old one's place, so it keeps the old one's permissions too
        // (a private backup stays private).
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

} // namespace tavrix
