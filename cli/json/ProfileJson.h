// The JSON form of a profile file: what `tavrixctl export` writes and `tavrixctl import` reads.
//
// The form names keys, media functions and macros the way people write them, and leaves out
// everything that is still at its default, so a backup can be read, compared and edited by
// hand. It is also exact: importing the export of any file this program writes gives back the
// same bytes. Whatever has no name (a key code without one, an unknown assignment kind, a
// macro name that is not valid UTF-16, a text area laid out differently from the writer's) is
// carried as numbers or hexadecimal bytes instead. docs/profile-json.md describes the form.
//
// Plain C++ and nlohmann_json only: the fuzz target builds this file without Qt.
#pragma once

#include "keys/KeyCode.h"
#include "macros/MacroRecord.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

inline constexpr std::string_view kProfileJsonFormat = "tavrix-profile";
inline constexpr int kProfileJsonVersion = 1;

// The texts and the text area of an imported file together may not exceed this; a profile
// holds at most 2048 texts, so real files stay far below it.
inline constexpr std::uint32_t kMaxImportTextArea = 16u * 1024 * 1024;

using Json = nlohmann::ordered_json;

// The JSON form of a file image. Nothing, with the reason in `error`, when the image is not a
// valid profile file. Bytes past the header's total size belong to no part of the profile and
// are not carried.
std::optional<Json> profileJsonFromImage(std::span<const std::uint8_t> image, std::string& error);

// The text export writes: indented, with every object that holds only plain values (a key
// record, a macro action) on one line, so a long macro stays readable. Ends with a newline.
std::string profileJsonText(const Json& json);

// Where an import went wrong: a JSON pointer ("/tables/0/keys/3/target") for a field, or
// "line L, column C" for text that is not JSON; and what was wrong there.
struct JsonImportError {
    std::string place;
    std::string message;
    std::string text() const { return place.empty() ? message : place + ": " + message; }
};

// The file image a JSON form describes; nothing, with the place and the reason, when the text
// is not JSON, is not this format and version, or a field is missing, of the wrong type, out of
// range or names something unknown. The image always passes the profile file checks.
std::optional<std::vector<std::uint8_t>> profileImageFromJsonText(std::string_view text,
                                                                  JsonImportError& error);
std::optional<std::vector<std::uint8_t>> profileImageFromJson(const Json& json,
                                                              JsonImportError& error);

// A key's English name that reads back to exactly `code` ("Left Ctrl", or "0x064" for a key
// without a name); empty when no name does (codes that are no key).
std::string portableKeyName(KeyCode code);

// "unknown key name 'Foo'; close matches: ..." (or "... no close match").
std::string unknownKeyNameMessage(std::string_view name);
std::string unknownMediaNameMessage(std::string_view name);

// One macro action as the JSON form writes it: {"key": ..., "action": "down"|"up",
// "delayMs": ...}, with "release" in place of "action" for a release value above 1.
Json macroActionJson(const MacroAction& action);

} // namespace tavrix::cli
