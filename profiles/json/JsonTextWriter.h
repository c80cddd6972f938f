// The text `tavrixctl export` writes for a JSON value: indented, with every object that holds
// only plain values (a key record, a macro action) on one line, so a long macro stays readable.
#pragma once

#include "profiles/json/ProfileJsonForm.h"

#include <string>

namespace tavrix::profile_json {

// The text of `json`, ending with a newline.
std::string profileJsonText(const Json& json);

} // namespace tavrix::profile_json
