// Language texts used as formats: whatever the text, formatting never crashes, never reads
// beyond its argument, and never gives more than 259 characters; a text that is not a safe
// format comes back as it stands.
#include "base/TextFormat.h"
#include "base/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix;
    if (size < 9) return 0;
    long long number = 0;
    std::memcpy(&number, data + 1, sizeof number);
    const std::string_view format(reinterpret_cast<const char*>(data + 9), size - 9);

    std::string out;
    FormatArgument kind;
    if (data[0] & 1) {
        kind = FormatArgument::String;
        out = formatWithString(format, "/home/user/profile \xE9\x94\xAE.fwc");
    } else {
        kind = FormatArgument::Integer;
        out = formatWithInteger(format, number);
    }
    check(utf8CharCount(out) <= kMaxTextChars);
    if (!isSafeFormat(format, kind)) check(out == utf8Truncate(format, kMaxTextChars));
    return 0;
}
