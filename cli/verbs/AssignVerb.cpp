// tavrixctl assign [--profile N] KEY ACTION: reads the keyboard's key maps and macros, changes
// one key's record and sends the result back, as the window's assignment dialog and Apply do.
#include "cli/CliTexts.h"
#include "cli/verbs/ActionWords.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "keys/EnglishKeyNames.h"
#include "profiles/ProfileStore.h"

#include <ostream>

namespace tavrix::cli {

namespace {

// Changes one record inside a full copy of the keyboard's content: arguments and key name are
// checked first, then the content is read, edited in memory and sent back. An error before the
// send leaves the keyboard as it was.
class AssignVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        std::vector<std::string> words;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // A final "--profile" with nothing after it fails this test and is counted as a plain
            // word. If the option is repeated, the last value wins.
            if (args[i] == "--profile" && i + 1 < args.size()) {
                profile = parseProfileNumber(args[++i]);
                if (!profile) return usageError(context, "assign", "--profile takes 0, 1 or 2");
            } else {
                words.push_back(args[i]);
            }
        }
        if (words.size() != 2) return usageError(context, "assign", "assign takes KEY and ACTION");
        const std::string& keyName = words[0];
        const std::string& action = words[1];

        const auto code = keyCodeFromEnglishName(keyName);
        if (!code) {
            context.err << "tavrixctl: " << unknownKeyNameMessage(keyName) << "\n";
            return kExitFailure;
        }
        // Row 0 means the key has no record; going on would overwrite entry 0 of the table.
        const KeyRow row = keyRowFromCode(*code);
        if (row == 0) {
            context.err << "tavrixctl: '" << keyName << "' has no assignment record\n";
            return kExitFailure;
        }

        KeyboardSession session;
        if (const int exit = openKeyboard(context, session); exit != kExitOk) return exit;
        // From here on `profile` must hold a value, given or resolved, because it is dereferenced
        // below without another check.
        if (const int exit = resolveProfile(context, session, profile); exit != kExitOk)
            return exit;
        if (!keyIsOnMap(session.defaults, row)) {
            context.err << "tavrixctl: '" << keyName
                        << "' is not on this keyboard's key map and cannot be assigned\n";
            return kExitFailure;
        }

        const CliTexts texts;
        auto store = std::make_unique<ProfileStore>();
        initStore(*store);
        // Declared after the store, so the lock is released before the store that owns the mutex
        // is destroyed.
        std::lock_guard lock(store->lock);
        if (const int exit = readKeyboardContent(context, session, texts, store->content);
            exit != kExitOk)
            return exit;

        std::string error;
        bool usage = false;
        // Parsing has to wait until the content is read, since macro names are looked up among the
        // keyboard's own macros.
        const auto parsed = parseAction(action, row, store->content.macros, error, usage);
        if (!parsed) {
            if (usage) return usageError(context, "assign", error);
            context.err << "tavrixctl: " << error << "\n";
            return kExitFailure;
        }
        store->content.header.tables[static_cast<std::size_t>(*profile)][row] = parsed->record;
        // The play count is kept with the macro on the keyboard, as the dialog stores it there.
        if (parsed->macroIndex && parsed->playCount != 0)
            store->content.macros[*parsed->macroIndex].cycles =
                static_cast<std::uint8_t>(parsed->playCount);

        if (const int exit = sendStore(context, session, *store, *profile, texts); exit != kExitOk)
            return exit;
        // Prints the key's portable name and the parsed record in ACTION words, so a key assigned
        // to itself is reported as default.
        context.out << "Profile " << *profile << ": " << portableKeyName(*code) << " = "
                    << describeAssignment(parsed->record, row, store->content.macros) << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeAssignVerb() {
    return std::make_unique<AssignVerb>();
}

} // namespace tavrix::cli
