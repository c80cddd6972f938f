// The one rule for every file the programs read or write of their own (settings, caches,
// user-mode files, profile files, backups, the virtual keyboard's state): only a regular file,
// or nothing yet, is ever read or replaced.
//
// A symbolic link, a folder, a named pipe, a socket or a device node at such a path is
// refused with a message that names the path: a link is never followed into a rename (that
// would replace whatever it points at, a device node included), and a pipe or device is never
// opened in a way that could block the program. Files are opened with O_NOFOLLOW and
// O_NONBLOCK and checked again on the open descriptor, so a path swapped between the check
// and the open is refused all the same. docs/ARCHITECTURE.md ("Files") has the whole policy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrix {

enum class PathKind {
    Missing,
    Regular,
    SymbolicLink,
    Directory,
    NamedPipe,
    CharacterDevice,
    BlockDevice,
    Socket,
    Unknown, // the path could not be looked at (no permission on its folder, a name too long)
};

// What is at `path` itself; a symbolic link is reported as one, never followed.
PathKind pathKind(const std::filesystem::path& path);

// What `path` leads to, a symbolic link followed (Missing for a dangling one).
PathKind targetKind(const std::filesystem::path& path);

// "a symbolic link", "a named pipe", ... for the message of a refused path.
std::string_view pathKindWords(PathKind kind);

// True for the kinds the programs may read or replace as their own file.
constexpr bool isUsableOwnFile(PathKind kind) {
    return kind == PathKind::Regular || kind == PathKind::Missing;
}

// Empty when `path` is a regular file or absent; otherwise why it is not used, naming it:
// "/home/u/.config/x.conf is a named pipe, not a regular file; it is left alone".
std::string ownFileProblem(const std::filesystem::path& path);

// The refusal message for `path` known to be of `kind`.
std::string refusedFileMessage(const std::filesystem::path& path, PathKind kind);

// The message for a file over the read limit `limit`.
std::string tooLargeFileMessage(const std::filesystem::path& path, std::uintmax_t limit);

// "16 MiB", "4 GiB", "100 bytes".
std::string sizeWords(std::uintmax_t bytes);

struct OpenedFile {
    int fd = -1;                       // open for reading, or -1
    PathKind kind = PathKind::Missing; // what was found at the path
    std::uintmax_t size = 0;           // the file's size when it was opened
    int error = 0;                     // errno of a failed open, 0 otherwise
};

// Whether a symbolic link is read through. Only for a file the person named for this one
// command (tavrixctl's input files): reading through it cannot harm what it points at. Files
// of the program's own are never read through a link.
enum class LinkRule { Refuse, FollowToRegularFile };

// Opens `path` for reading when it is a regular file: O_NOFOLLOW, so a symbolic link is not
// followed, and O_NONBLOCK, so a named pipe or a device cannot hold the caller; the
// descriptor is then checked to be a regular file. The caller closes `fd`.
OpenedFile openOwnFileForReading(const std::filesystem::path& path,
                                 LinkRule links = LinkRule::Refuse);

} // namespace tavrix
