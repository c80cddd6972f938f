// JSON forms of profile files from anywhere. An import either fails with a place or a reason,
// or gives a file that passes every profile file check; and the export of that file imports
// to the very same bytes.
#include "profiles/json/JsonTextWriter.h"
#include "profiles/json/ProfileJsonExport.h"
#include "profiles/json/ProfileJsonImport.h"
#include "profiles/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Larger inputs only spend time in the JSON parser.
    if (size > 256 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto image = tavrix::profile_json::profileImageFromJsonText(text);
    if (!image) {
        // A refusal always says why.
        if (image.problem().message.empty() ||
            image.problem().kind == tavrix::profile_json::JsonImportProblem::None)
            std::abort();
        return 0;
    }
    if (tavrix::checkProfileImage(*image) != tavrix::ProfileFileProblem::None) std::abort();

    const auto json = tavrix::profile_json::profileJsonFromImage(*image);
    if (!json) std::abort();
    // Through the text, as a person's file would go.
    const std::string again = tavrix::profile_json::profileJsonText(*json);
    const auto back = tavrix::profile_json::profileImageFromJsonText(again);
    if (!back || *back != *image) std::abort();
    return 0;
}
