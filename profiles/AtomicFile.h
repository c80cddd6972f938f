// Whole-file reads and writes.
//
// A write goes to a temporary file beside the target and is renamed over it only once every
// byte is out, so a full disk, a crash or a refused write leaves the old file untouched. The
// seam lets tests make the byte writes or the rename fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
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

// Writes `bytes` as the whole content of `path`. False (and `path` unchanged, no temporary
// left behind) when any step fails.
bool writeFileBytesAtomically(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes, FileWriteSeam* seam = nullptr);

enum class ReadResult { Ok, Missing, CannotOpen, TooLarge, NoMemory };

// Reads the whole of `path`, opened for reading only, refusing files of `maxSize` bytes or more.
ReadResult readFileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxSize);

} // namespace tavrix
