// Whole-file reads and writes that never leave a half-written or emptied file behind.
//
// A write goes to a temporary file beside the target and is renamed over it only once every
// byte is out and flushed to the disk, so a full disk, a crash or a refused write leaves the
// old file untouched. The new file keeps the old one's permissions. The seam lets tests make
// the byte writes or the rename fail.
#pragma once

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
// returned.
bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam = nullptr);

// The same for text.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileWriteSeam* seam = nullptr);

enum class ReadResult { Ok, Missing, CannotOpen, TooLarge, NoMemory };

// Reads the whole of `path`, opened for reading only, refusing files of `maxSize` bytes or more
// and anything that is not a regular file.
ReadResult readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxSize);

// The whole file, or nothing when it cannot be read or is larger than `maxSize` bytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize);

} // namespace tavrix
