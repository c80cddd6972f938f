// The JSON form of a profile file: what `tavrixctl export` writes and `tavrixctl import` reads.
//
// The form names keys, media functions and macros the way people write them, and leaves out
// everything that is still at its default, so a backup can be read, compared and edited by
// hand. It is also exact: importing the export of any file this program writes gives back the
// same bytes. Whatever has no name (a key code without one, an unknown assignment kind, a
// macro name that is not valid UTF-16, a text area laid out differently from the writer's) is
// carried as numbers or hexadecimal bytes instead. docs/profile-json.md describes the form.
//
// This header holds what both directions share: the format's name and version, the JSON type
// and the few field encodings that export writes and import reads back. The directions are in
// ProfileJsonExport.h and ProfileJsonImport.h, the indented text in JsonTextWriter.h.
//
// Plain C++ and nlohmann_json only, so the fuzz build links it without Qt.
#pragma once

#include "keys/KeyAssignment.h"
#include "macros/MacroRecord.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::profile_json {

inline constexpr std::string_view kProfileJsonFormat = "tavrix-profile";
inline constexpr int kProfileJsonVersion = 1;

// The texts and the text area of an imported file together may not exceed this; a profile
// holds at most 2048 texts, so real files stay far below it.
inline constexpr std::uint32_t kMaxImportTextArea = 16u * 1024 * 1024;

using Json = nlohmann::ordered_json;

// Lower-case hexadecimal digits, two a byte: how raw bytes travel in the form.
std::string hexOf(std::span<const std::uint8_t> bytes);

// The bytes of a reset record of `row`: zero apart from a macro-key slot's tag. Records equal
// to it are left out of the form.
KeyAssignment defaultRecord(KeyRow row);

// A macro's name as the form writes it (UTF-8), and as references by name compare it.
std::string macroNameUtf8(const MacroRecord& macro);

} // namespace tavrix::profile_json
