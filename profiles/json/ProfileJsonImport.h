// From the JSON form back to a profile file image: what `tavrixctl import` reads.
#pragma once

#include "profiles/json/ProfileJsonForm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::profile_json {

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

} // namespace tavrix::profile_json
