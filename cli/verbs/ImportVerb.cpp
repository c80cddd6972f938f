// tavrixctl import FILE.json -o OUT.fwc: a profile file from its JSON form. Nothing is written
// unless the whole JSON form was good.
#include "base/AtomicFile.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "profiles/json/ProfileJsonImport.h"

#include <ostream>

namespace tavrix::cli {

namespace {

// Far larger than the JSON form of any profile file; keeps a stray huge input from being read.
constexpr std::uintmax_t kMaxJsonBytes = 256u * 1024 * 1024;

class ImportVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::string input;
        std::string output;
        if (const int code = parseFileArguments(context, "import", args, input, output);
            code != kExitOk)
            return code;
        if (input.empty()) return usageError(context, "import", "import needs a FILE.json");
        if (output.empty()) return usageError(context, "import", "import needs -o OUT.fwc");

        if (!checkOutputPath(context, output)) return kExitFailure;
        std::vector<std::uint8_t> bytes;
        switch (readFileBytes(input, bytes, kMaxJsonBytes, LinkRule::FollowToRegularFile)) {
        case ReadResult::Ok:
            break;
        case ReadResult::Missing:
        case ReadResult::CannotOpen:
            if (const PathKind kind = targetKind(input); !isUsableOwnFile(kind))
                context.err << "tavrixctl: cannot read " << input << ": it is "
                            << pathKindWords(kind) << ", not a regular file\n";
            else
                context.err << "tavrixctl: cannot open " << input << "\n";
            return kExitUsage;
        case ReadResult::TooLarge:
        case ReadResult::NoMemory:
            context.err << "tavrixctl: " << input << ": too large\n";
            return kExitFailure;
        }
        const auto image = profile_json::profileImageFromJsonText(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!image) {
            context.err << "tavrixctl: " << input << ": " << image.problem().text() << "\n";
            return kExitFailure;
        }
        return writeOutputFile(context, output, *image);
    }
};

} // namespace

std::unique_ptr<Verb> makeImportVerb() {
    return std::make_unique<ImportVerb>();
}

} // namespace tavrix::cli
