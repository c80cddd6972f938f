#include "profiles/json/ProfileJsonForm.h"

namespace tavrix::profile_json {

std::string hexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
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
