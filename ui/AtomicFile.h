// Whole-file writes that never leave a half-written or emptied file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`. On any failure
// (folder missing, disk full, rename refused) the temporary file is removed, `path` is left as
// it was, and false is returned.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file, or nothing when it cannot be read or is larger than `maxSize` bytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxSize);

} // namespace tavrix
