/*
 * Sorts what lies at a path into a PathKind, words the refusals, and opens regular files for
 * reading. The look-ups by path (lstat or stat) and the later look at an open descriptor (fstat)
 * all end in kindOfMode, so a path and a descriptor are judged by the same tests.
 * openOwnFileForReading looks at the path, opens it, then looks again at what it really opened,
 * and hands back a failed look or open in the returned struct.
 */
#include "base/FilePolicy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix {

namespace {

PathKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::Regular;
    if (S_ISLNK(mode)) return PathKind::SymbolicLink;
    if (S_ISDIR(mode)) return PathKind::Directory;
    if (S_ISFIFO(mode)) return PathKind::NamedPipe;
    if (S_ISCHR(mode)) return PathKind::CharacterDevice;
    if (S_ISBLK(mode)) return PathKind::BlockDevice;
    if (S_ISSOCK(mode)) return PathKind::Socket;
    return PathKind::Unknown;
}

} // namespace

PathKind pathKind(const std::filesystem::path& path) {
    struct stat st {};
    // ENOTDIR counts as missing because nothing can exist at /a/b/c while /a/b is a regular file.
    // Other errors, such as EACCES, give Unknown, which isUsableOwnFile rejects, so a path that
    // cannot be examined is not taken for a free one.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    return kindOfMode(st.st_mode);
}

PathKind targetKind(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Unknown;
    return kindOfMode(st.st_mode);
}

std::string_view pathKindWords(PathKind kind) {
    switch (kind) {
    case PathKind::Missing:
        return "missing";
    case PathKind::Regular:
        return "a regular file";
    case PathKind::SymbolicLink:
        return "a symbolic link";
    case PathKind::Directory:
        return "a folder";
    case PathKind::NamedPipe:
        return "a named pipe";
    case PathKind::CharacterDevice:
        return "a character device";
    case PathKind::BlockDevice:
        return "a block device";
    case PathKind::Socket:
        return "a socket";
    case PathKind::Unknown:
        break;
    }
    return "something that cannot be looked at";
}

std::string refusedFileMessage(const std::filesystem::path& path, PathKind kind) {
    return path.string() + " is " + std::string(pathKindWords(kind)) +
           ", not a regular file; it is left alone";
}

std::string ownFileProblem(const std::filesystem::path& path) {
    const PathKind kind = pathKind(path);
    return isUsableOwnFile(kind) ? std::string() : refusedFileMessage(path, kind);
}

std::string sizeWords(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    constexpr std::uintmax_t kGiB = 1024 * kMiB;
    // A unit is used only when it divides the size evenly, so no figure is rounded: 1.5 GiB prints
    // as "1536 MiB", and 1 MiB plus one byte as "1048577 bytes".
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string tooLargeFileMessage(const std::filesystem::path& path, std::uintmax_t limit) {
    return path.string() + " is over the size limit of " + sizeWords(limit) +
           " for this file; it is not read";
}

OpenedFile openOwnFileForReading(const std::filesystem::path& path, LinkRule links) {
    OpenedFile opened;
    const bool follow = links == LinkRule::FollowToRegularFile;
    // Looked at first without opening: opening a device node can have effects of its own
    // (a tape rewinds, a modem line is raised) even when nothing is read from it.
    opened.kind = pathKind(path);
    // A dangling link becomes Missing here and a link to a folder Directory, so both return below
    // with fd -1 and error still 0.
    if (follow && opened.kind == PathKind::SymbolicLink) opened.kind = targetKind(path);
    if (opened.kind != PathKind::Regular) return opened;
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        opened.error = errno;
        // Other errors, such as EACCES, leave kind at Regular, so a caller has to test fd and not
        // kind alone.
        if (errno == ELOOP)
            opened.kind = PathKind::SymbolicLink;
        else if (errno == ENOENT)
            opened.kind = PathKind::Missing;
        return opened;
    }
    // The path may have been replaced between the look and the open.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        opened.error = errno;
        ::close(fd);
        opened.kind = PathKind::Unknown;
        return opened;
    }
    opened.kind = kindOfMode(st.st_mode);
    if (opened.kind != PathKind::Regular) {
        ::close(fd);
        return opened;
    }
    // Reads of a regular file never block on O_NONBLOCK anyway; cleared so that a read of a
    // file on a slow file system behaves as an ordinary read does.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The caller owns the descriptor from here on; every earlier return leaves fd at -1, with
    // anything opened already closed.
    opened.fd = fd;
    opened.size = static_cast<std::uintmax_t>(st.st_size);
    return opened;
}

} // namespace tavrix
