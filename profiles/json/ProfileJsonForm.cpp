#include "profiles/json/ProfileJsonForm.h"

#include "base/HexText.h"

namespace tavrix::profile_json {

std::string hexOf(std::span<const std::uint8_t> bytes) {
    return hexText(bytes, HexDigits::Lower);
}

// The bytes of a reset record of `row`: zero apart from a macro-key slot's tag.
KeyAssignment defaultRecord(KeyRow row) {
    KeyAssignment record;
    record.tag = macroKeyTag(row);
    return record;
}

std::string macroNameUtf8(const MacroRecord& macro) {
    return utf8FromUtf16(macroName(macro));
}

} // namespace tavrix::profile_json
