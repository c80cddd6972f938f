// Any bytes parse as an INI text; a parsed text written out and parsed again finds the same
// values; a value written is found again.
#include "ui/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrix::IniDocument;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(bytes);

    const IniDocument again = IniDocument::parse(doc.serialize());
    check(again.encoding() == doc.encoding());
    const auto sections = doc.sections();
    check(again.sections() == sections);
    for (const auto& section : sections) {
        const auto keys = doc.keys(section);
        check(again.keys(section) == keys);
        for (const auto& key : keys) {
            const auto a = doc.find(section, key);
            const auto b = again.find(section, key);
            check(a.has_value() && b.has_value() && *a == *b);
        }
    }

    // Write a value under names taken from the input and read it back.
    const std::string section = sections.empty() ? std::string("TEXT") : sections.front();
    const std::string key(bytes.substr(0, std::min<std::size_t>(size, 12)));
    if (doc.set(section, key, "fuzz value")) {
        const auto found = doc.find(section, key);
        check(found.has_value() && *found == "fuzz value");
        const IniDocument written = IniDocument::parse(doc.serialize());
        const auto reread = written.find(section, key);
        check(reread.has_value() && *reread == "fuzz value");
        check(doc.remove(section, key));
    }
    return 0;
}
