// From the JSON form back to a profile file image: what `tavrixctl import` reads.
#pragma once

#include "base/ReadOutcome.h"
#include "profiles/json/ProfileJsonForm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::profile_json {

// Why an import went wrong. The problem's place is a JSON pointer
// ("/tables/0/keys/3/target") for a field, or "line L, column C" for text that is not JSON.
enum class JsonImportProblem {
    None,
    NotJson,        // the text is not JSON
    BadField,       // not this format and version, or a field is missing, of the wrong type,
                    // out of range or names something unknown
    NotProfileFile, // the fields agree, but the file they make would not pass the file checks
    NoMemory,
};
using JsonImportError = ReadProblem<JsonImportProblem>;
using JsonImportOutcome = ReadOutcome<std::vector<std::uint8_t>, JsonImportProblem>;

// The file image a JSON form describes, or the problem with its place and reason. The image
// always passes the profile file checks.
JsonImportOutcome profileImageFromJsonText(std::string_view text);
JsonImportOutcome profileImageFromJson(const Json& json);

} // namespace tavrix::profile_json
