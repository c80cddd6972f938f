// The virtual keyboard's memory on disk: one binary file, replaced atomically.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::vkbd {

// $XDG_DATA_HOME/ZM402LX/vkbd.state, with ~/.local/share when XDG_DATA_HOME is unset.
std::string defaultStatePath();

// Far larger than any state the virtual keyboard saves; keeps a stray huge file from being read.
inline constexpr std::uintmax_t kMaxStateFileSize = 64u * 1024 * 1024;

// The whole file; nullopt when it does not exist. `error` is set when it exists but cannot be
// read: not a regular file (a link, a pipe, a device is refused, never opened), over the size
// limit, or unreadable.
std::optional<std::vector<std::uint8_t>> readStateFile(const std::string& path, std::string& error);

// Writes `bytes` to a temporary file in the same folder and renames it over `path`, so a crash
// or a full disk leaves either the old or the new state, never a torn one. Creates the folder
// (0700) when missing.
bool writeStateFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                              std::string& error);

} // namespace tavrix::vkbd
