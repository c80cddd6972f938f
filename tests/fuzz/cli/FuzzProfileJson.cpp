// JSON forms of profile files from anywhere. An import either fails with a place or a reason,
// or gives a file that passes every profile file check; and the export of that file imports
// to the very same bytes.
#include "cli/json/ProfileJson.h"
#include "profiles/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs only spend time in the JSON parser.
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tavrix::cli::JsonImportError error;
    const auto image = tavrix::cli::profileImageFromJsonText(text, error);
    if (!image) {
        if (error.message.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    if (tavrix::checkProfileImage(*image) != tavrix::ProfileFileProblem::None) std::abort();

    std::string exportError;
    const auto json = tavrix::cli::profileJsonFromImage(*image, exportError);
    if (!json) std::abort();
    // Through the text, as a person's file would go.
    const std::string again = tavrix::cli::profileJsonText(*json);
    const auto back = tavrix::cli::profileImageFromJsonText(again, error);
    if (!back || *back != *image) std::abort();
    return 0;
}
