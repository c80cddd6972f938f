// Profile files from anywhere: the in-memory checks and decoder, and the file-level validity
// test and loader on the same bytes. A file that loads must write back to a file that loads
// to the same content.
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"
#include "base/LittleEndian.h"
#include "base/Prompts.h"
#include "base/TextLookup.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SilentPrompts : public tavrix::Prompts {
public:
    void message(std::string_view) override {}
    bool ask(std::string_view) override { return false; }
    std::optional<std::string> chooseFile(bool, std::string_view) override { return std::nullopt; }
};

class FormatText : public tavrix::TextLookup {
public:
    std::string text(std::string_view) const override { return "bad file %s %d %n"; }
};

bool sameContent(const tavrix::ProfileContent& a, const tavrix::ProfileContent& b) {
    if (a.header.tables != b.header.tables || a.macros.size() != b.macros.size() ||
        a.texts != b.texts)
        return false;
    for (std::size_t i = 0; i < a.macros.size(); ++i) {
        const auto& x = a.macros[i];
        const auto& y = b.macros[i];
        if (x.name != y.name || x.id != y.id || x.cycles != y.cycles ||
            x.actionCount != y.actionCount)
            return false;
    }
    return true;
}

const std::string& scratchPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("fuzz_profile_file." + std::to_string(::getpid())))
                                        .string();
    return path;
}

// Decodes `bytes` in memory and checks the write/re-read property of what decodes.
void checkImage(std::span<const std::uint8_t> bytes) {
    tavrix::ProfileFileProblem problem = tavrix::ProfileFileProblem::None;
    std::optional<tavrix::ProfileContent> parsed = tavrix::parseProfileImage(bytes, &problem);
    if (parsed.has_value() !=
        (tavrix::checkProfileImage(bytes) == tavrix::ProfileFileProblem::None))
        std::abort();
    if (!parsed) return;
    tavrix::ProfileContent copy = *parsed;
    const auto image = tavrix::buildProfileImage(copy);
    if (!image) std::abort();
    const auto again = tavrix::parseProfileImage(*image);
    if (!again || !sameContent(copy, *again)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkImage(bytes);
    // Most mutations break the header checksum or total; a repaired copy lets the checks behind
    // the header (lengths, macro records, text offsets) see the same bytes.
    if (size >= tavrix::kHeaderBlockSize) {
        std::vector<std::uint8_t> repaired(data, data + size);
        const std::uint16_t macros =
            tavrix::le::get16(repaired, tavrix::profile_header::kMacroCount);
        const std::uint32_t text = tavrix::le::get32(repaired, tavrix::profile_header::kTextSize);
        tavrix::refreshHeader(std::span<std::uint8_t>(repaired).first<32>(),
                              macros > 100 ? std::uint16_t{100} : macros, text,
                              repaired[tavrix::profile_header::kFlag] & 1);
        checkImage(repaired);
    }

    {
        std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    SilentPrompts prompts;
    FormatText texts;
    const int valid = tavrix::validateProfileFile(scratchPath(), prompts, texts);
    auto store = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*store);
    const int loaded = tavrix::loadProfileFile(*store, scratchPath());
    if (valid != loaded) std::abort();
    return 0;
}
