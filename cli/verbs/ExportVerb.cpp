// tavrixctl export FILE.fwc [-o OUT.json]: the JSON form of a profile file.
#include "base/AtomicFile.h"
#include "base/LittleEndian.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "profiles/ProfileFile.h"
#include "profiles/json/JsonTextWriter.h"
#include "profiles/json/ProfileJsonExport.h"

#include <ostream>

namespace tavrix::cli {

namespace {

// Conversion finishes before any output is written, so an input that cannot be read or converted
// leaves only a message and an exit code.
class ExportVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::string input;
        std::string output;
        if (const int code = parseFileArguments(context, "export", args, input, output);
            code != kExitOk)
            return code;
        if (input.empty()) return usageError(context, "export", "export needs a FILE");

        // The output path is checked before the input is read, so a refused path ends the run
        // early. An empty output means the context's own stream and skips the check.
        if (!output.empty() && !checkOutputPath(context, output)) return kExitFailure;
        std::vector<std::uint8_t> file;
        if (const int code = readInputFile(context, input, file); code != kExitOk) return code;
        const auto json = profile_json::profileJsonFromImage(file);
        if (!json) {
            context.err << "tavrixctl: " << input << ": " << json.problem().text() << "\n";
            return kExitFailure;
        }
        // Bytes behind the header's total size belong to no part of the file; say so rather
        // than drop them silently.
        const std::uint32_t total = le::get32(file, profile_header::kTotalSize);
        // A file of 5000 bytes whose header gives 4096 reports 904 bytes left out. This is only a
        // notice: the export goes on and can still end with kExitOk.
        if (file.size() > total)
            context.err << "tavrixctl: " << input << ": " << file.size() - total
                        << " bytes past the file's end (its header gives " << total
                        << " bytes) are left out\n";
        const std::string text = profile_json::profileJsonText(*json);
        // The "Exported" line is not printed on this path, because it would land in the same
        // stream as the JSON and spoil it for a reader.
        if (output.empty() || output == "-") {
            context.out << text;
            return kExitOk;
        }
        // The span views the bytes of `text` without copying them, so `text` has to stay alive and
        // unchanged until the write returns.
        if (const int code = writeOutputFile(
                context, output,
                std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            code != kExitOk)
            return code;
        context.out << "Exported " << input << " to " << output << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeExportVerb() {
    return std::make_unique<ExportVerb>();
}

} // namespace tavrix::cli
