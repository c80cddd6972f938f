// tavrixctl validate FILE: the profile file tests, with the one that failed named.
#include "base/LittleEndian.h"
#include "base/TextFormat.h"
#include "cli/CliTexts.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "profiles/ProfileFile.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

// Reads the whole file into memory and tests that image; no keyboard is involved. The exit code
// carries the verdict, so a script can rely on it without parsing any output.
class ValidateVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        if (args.size() != 1) return usageError(context, "validate", "validate takes one FILE");
        const std::string& path = args.front();
        std::vector<std::uint8_t> file;
        // readInputFile has already printed its message, so its exit code is just passed on.
        if (const int code = readInputFile(context, path, file); code != kExitOk) return code;

        const ProfileFileProblem problem = checkProfileImage(file);
        if (problem != ProfileFileProblem::None) {
            // The window's message for a bad header, then which test it was.
            if (isFormatProblem(problem))
                context.prompts.message(formatWithString(CliTexts().text("PROFILE_FORMAT_ERROR"),
                                                         path, std::string::npos));
            // With JSON the verdict goes to standard output as an object, and the plain message
            // still follows on the error stream. The two stay separate, so the JSON can be parsed
            // by itself.
            if (context.options.json)
                context.out << nlohmann::json{{"file", path},
                                              {"valid", false},
                                              {"problem", describeProfileFileProblem(problem)}}
                                   .dump()
                            << "\n";
            context.err << "tavrixctl: " << path
                        << ": invalid: " << describeProfileFileProblem(problem) << "\n";
            return kExitFailure;
        }
        // The header fields are read only after the image passed its check, since an arbitrary
        // file may be too short to hold them. The low byte comes first: bytes 05 00 mean 5 macros.
        const unsigned macros = le::get16(file, profile_header::kMacroCount);
        // The text size is a 32-bit field, which unsigned long can hold on every platform.
        const unsigned long textBytes = le::get32(file, profile_header::kTextSize);
        if (context.options.json)
            context.out << nlohmann::json{{"file", path},
                                          {"valid", true},
                                          {"macros", macros},
                                          {"textBytes", textBytes}}
                               .dump()
                        << "\n";
        else
            context.out << path << ": valid (" << macros << " macros, " << textBytes
                        << " text bytes)\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeValidateVerb() {
    return std::make_unique<ValidateVerb>();
}

} // namespace tavrix::cli
