/*
 * Turns a JSON value into indented text by recursion: flat values go on one line, everything else
 * puts each member or element on its own line, two spaces deeper.
 */
#include "profiles/json/JsonTextWriter.h"

#include <algorithm>

namespace tavrix::profile_json {

namespace {

// A non-empty array is never flat, even one of plain numbers; an object is flat when each member
// is a scalar or an empty container.
bool isFlat(const Json& value) {
    if (!value.is_structured()) return true;
    if (value.empty()) return true;
    if (value.is_array()) return false;
    return std::all_of(value.begin(), value.end(), [](const Json& member) {
        return !member.is_structured() || member.empty();
    });
}

// The replace handler writes U+FFFD for invalid UTF-8, where the library's default would throw.
std::string scalarText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// `indent` is that of the line the value starts on. The caller has already written that line's
// beginning, so only inner lines and the closing bracket are indented here.
void writeJson(const Json& value, std::size_t indent, std::string& out) {
    if (isFlat(value)) {
        if (!value.is_object() || value.empty()) {
            out += scalarText(value);
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "" : ", ";
            first = false;
            out += scalarText(Json(it.key())) + ": " + scalarText(it.value());
        }
        out += '}';
        return;
    }
    const std::string inner(indent + 2, ' ');
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "" : ",\n";
        first = false;
        out += inner;
        if (object) out += scalarText(Json(it.key())) + ": ";
        writeJson(it.value(), indent + 2, out);
    }
    out += '\n' + std::string(indent, ' ') + (object ? '}' : ']');
}

} // namespace

std::string profileJsonText(const Json& json) {
    std::string out;
    writeJson(json, 0, out);
    out += '\n';
    return out;
}

} // namespace tavrix::profile_json
