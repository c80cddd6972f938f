/*
 * Replaces a file as a whole and reads one back under a size limit. The writer fills a uniquely
 * named neighbour, closes it, gives it the old file's permissions and only then renames it over
 * the target, so a failure at an earlier step leaves the target untouched. The reader shares no
 * state with the writer.
 */
#include "ui/AtomicFile.h"

#include <atomic>
#include <fstream>
#include <random>
#include <system_error>

namespace tavrix {

namespace {

std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    // A random part plus a process-wide counter keeps two writers (threads or processes) from
    // ever sharing a temporary file.
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    auto name = path.filename().string();
    name += ".tmp-" + std::to_string(random() & 0xFFFFFFFFFFull) + "-" +
            std::to_string(counter.fetch_add(1));
    // The temporary file sits in the target's own folder because a rename cannot move a file
    // between file systems.
    return path.parent_path() / name;
}

} // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    const auto temp = temporaryBeside(path);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
        out.close();
        // Closing can still report a write error, so the stream is checked once more before the
        // rename.
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The new file takes the old one's permissions, so a file the person made private stays so.
    const auto old = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::is_regular_file(old))
        std::filesystem::permissions(temp, old.permissions(), ec);
    ec.clear();
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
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
        // Counts the bytes really received, so a file that grows during the read cannot pass the
        // limit.
        if (bytes.size() + got > maxSize) return std::nullopt;
        bytes.append(chunk, got);
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error lands here.
    if (in.bad()) return std::nullopt;
    return bytes;
}

} // namespace tavrix
