// Whole-file reads and writes that never leave a half-written or emptied file behind.
//
// A write goes to a temporary file beside the target and is renamed over it only once every
// byte is out and flushed to the disk, so a full disk, a crash or a refused write leaves the
// old file untouched. The new file keeps the old one's permissions. The seam lets tests make
// the byte writes or the rename fail.
#pragma once

#include "base/FilePolicy.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class FileWriteSeam {
public:
    virtual ~FileWriteSeam() = default;
    // Writes `bytes` at the stream's end; false when they could not all be written.
    virtual bool writeBytes(std::ostream& out, std::span<const std::uint8_t> bytes);
    // Puts `from` in the place of `to`; false when that failed.
    virtual bool replace(const std::filesystem::path& from, const std::filesystem::path& to);
};

// Writes `bytes` as the whole content of `path`. On any failure (folder missing, disk full,
// rename refused) the temporary file is removed, `path` is left as it was, and false is
// returned. Only a regular file or a new name is replaced: anything else at `path` (a
// symbolic link, a device node, a pipe, a folder) is left alone and false is returned
// (ownFileProblem in base/FilePolicy.h says why). The first write into a folder removes the
// temporaries that writers killed before this program started left there.
bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam = nullptr);

// The same for text.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileWriteSeam* seam = nullptr);

enum class ReadResult { Ok, Missing, CannotOpen, TooLarge, NoMemory };

// Reads the whole of `path`, opened for reading only, refusing files of `maxSize` bytes or more
// (TooLarge) and anything that is not a regular file (CannotOpen; a symbolic link is not
// followed and a pipe or device never blocks the read).
// `links`: see base/FilePolicy.h; only input files the person named follow links.
ReadResult readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxSize, LinkRule links = LinkRule::Refuse);

// The whole file, or nothing when it cannot be read, is not a regular file or is larger than
// `maxSize` bytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize,
                                         LinkRule links = LinkRule::Refuse);

// True for the names the writer gives its temporaries: "<name>.tmp-<digits>-<digits>".
bool isStaleTemporaryName(std::string_view name);

// Removes from `folder` the writer's temporaries (regular files of that name pattern, nothing
// else) last changed before `olderThan`; by default before this program started and more
// than a minute ago. How many were removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder);
std::size_t removeStaleTemporaries(const std::filesystem::path& folder,
                                   std::filesystem::file_time_type olderThan);

} // namespace tavrix
