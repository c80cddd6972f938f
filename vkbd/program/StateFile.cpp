/*
 * Finds, loads and replaces the state file on disk. Writing first creates each folder on the way
 * to the file, then hands the bytes to the atomic writer. Failures come back as text in the
 * caller's error string, while a file that simply isn't there yet is reported by leaving that
 * string untouched.
 */
#include "vkbd/program/StateFile.h"

#include "base/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::vkbd {

namespace {

// Without a slash the file sits in the current folder: "vkbd.state" gives ".", "/a" gives "/", and
// "/a/b" gives "/a".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder, std::string& error) {
    std::string partial;
    std::size_t at = 0;
    // Searching from at + 1 steps over a leading slash. "/a/b" creates "/a" first, then the search
    // returns npos and substr yields the whole "/a/b", which ends the loop.
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        partial = folder.substr(0, at);
        if (partial.empty()) continue;
        // A folder that already exists is the normal case, so EEXIST counts as success.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

} // namespace

std::string defaultStatePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A variable that is set but empty is treated as unset.
    if (data && *data) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/ZM402LX/vkbd.state";
}

std::optional<std::vector<std::uint8_t>> readStateFile(const std::string& path,
                                                       std::string& error) {
    std::vector<std::uint8_t> bytes;
    switch (readFileBytes(path, bytes, kMaxStateFileSize)) {
    case ReadResult::Ok:
        return bytes;
    // No error text here: callers tell a first start from a failure by error staying empty, so
    // they must pass in an empty string.
    case ReadResult::Missing:
        return std::nullopt;
    case ReadResult::CannotOpen:
        if (const std::string refused = ownFileProblem(path); !refused.empty())
            error = refused;
        else
            error = "cannot read " + path;
        return std::nullopt;
    case ReadResult::TooLarge:
    case ReadResult::NoMemory:
        error = tooLargeFileMessage(path, kMaxStateFileSize);
        return std::nullopt;
    }
    return std::nullopt;
}

bool writeStateFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              std::string& error) {
    const std::string folder = folderOf(path);
    if (!makeFolders(folder, error)) return false;
    // Cleared so that a failure which sets no errno doesn't report a stale one. The value is saved
    // below before ownFileProblem can change it.
    errno = 0;
    if (writeFileBytesAtomically(path, bytes)) return true;
    const int saved = errno;
    if (const std::string refused = ownFileProblem(path); !refused.empty()) {
        error = refused;
        return false;
    }
    error = "cannot write " + path + (saved ? std::string(": ") + std::strerror(saved) : "");
    return false;
}

} // namespace tavrix::vkbd
