// tavrixctl restore FILE.fwc [--yes]: a profile file to the keyboard, all three profiles and the
// macros. Unlike the window's Restore, the outcome is reported: exit 0 when everything was
// written, 1 for a bad file or a refusal, 3 without a keyboard, 4 with the result code of the
// write that failed.
#include "cli/CliTexts.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"

#include <ostream>

namespace tavrix::cli {

namespace {

class RestoreVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        if (args.size() != 1) return usageError(context, "restore", "restore takes one FILE.fwc");
        const std::string& path = args.front();
        const CliTexts texts;

        if (const auto valid = validateProfileFile(path, context.prompts, texts); !valid) {
            context.prompts.message(texts.text("MAIN_PROMPT_INPORT"));
            const ProfileFileProblem problem = valid.problem().kind;
            if (problem == ProfileFileProblem::Missing ||
                problem == ProfileFileProblem::CannotOpen) {
                context.err << "tavrixctl: cannot open " << path << "\n";
                return kExitUsage;
            }
            context.err << "tavrixctl: " << path << ": invalid: " << valid.problem().message
                        << "\n";
            return kExitFailure;
        }

        // The file replaces everything the keyboard holds; a script says so with --yes.
        if (!context.prompts.ask("Restore " + path +
                                 " to the keyboard? It replaces the key maps of all three "
                                 "profiles and every macro.")) {
            context.err << "tavrixctl: restore not confirmed; nothing was sent (add --yes)\n";
            return kExitFailure;
        }

        auto store = std::make_unique<ProfileStore>();
        initStore(*store);
        {
            std::lock_guard lock(store->lock);
            if (const auto loaded = loadProfileFile(*store, path); !loaded) {
                context.prompts.message(texts.text("MAIN_PROMPT_INPORT"));
                context.err << "tavrixctl: " << path
                            << ": cannot be loaded: " << loaded.problem().message << "\n";
                return kExitFailure;
            }
        }

        KeyboardSession session;
        if (const int code = openKeyboard(context, session); code != kExitOk) return code;
        if (const int code = sendStore(context, session, *store, std::nullopt, texts);
            code != kExitOk)
            return code;
        context.out << "Restored " << path << " to the keyboard (" << store->content.macros.size()
                    << " macros)\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeRestoreVerb() {
    return std::make_unique<RestoreVerb>();
}

} // namespace tavrix::cli
