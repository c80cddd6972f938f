// From a profile file image to its JSON form: what `tavrixctl export` writes.
#pragma once

#include "profiles/ProfileFile.h"
#include "profiles/json/ProfileJsonForm.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavrix::profile_json {

// The JSON form of a file image; the profile file's problem when the image is not a valid
// profile file. Bytes past the header's total size belong to no part of the profile and are
// not carried.
ProfileFileOutcome<Json> profileJsonFromImage(std::span<const std::uint8_t> image);

// One macro action as the JSON form writes it: {"key": ..., "action": "down"|"up",
// "delayMs": ...}, with "release" in place of "action" for a release value above 1.
Json macroActionJson(const MacroAction& action);

} // namespace tavrix::profile_json
