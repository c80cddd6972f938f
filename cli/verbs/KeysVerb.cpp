// tavrixctl keys [--profile N]: what every key of a profile does, decoded from the keyboard's
// key map. The assignments are printed in the ACTION words `assign` takes.
#include "cli/CliTexts.h"
#include "cli/verbs/ActionWords.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "keys/EnglishKeyNames.h"

#include <cstdio>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

// Keys of the output in the order they are set.
using Json = nlohmann::ordered_json;

// Two hex digits per field, so an entry of 2, 0, 4 becomes "020004". Six digits and the terminator
// take 7 of the 8 characters.
std::string entryHex(const KeyMapEntry& entry) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", entry.category, entry.subKind, entry.value);
    return text;
}

// Arguments are settled before the keyboard is opened. Then the key map and macros are read,
// decoded into one table, and gathered as JSON rows that serve both output forms.
class KeysVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // The number is consumed together with the option. A trailing --profile has nothing
            // after it and ends up in the branch for unexpected arguments.
            if (args[i] == "--profile" && i + 1 < args.size()) {
                profile = parseProfileNumber(args[++i]);
                if (!profile) return usageError(context, "keys", "--profile takes 0, 1 or 2");
            } else {
                return usageError(context, "keys", "unexpected argument '" + args[i] + "'");
            }
        }
        KeyboardSession session;
        if (const int code = openKeyboard(context, session); code != kExitOk) return code;
        // From here on `profile` holds a value, which the dereferences below rely on.
        if (const int code = resolveProfile(context, session, profile); code != kExitOk)
            return code;
        KeyMapBlock map{};
        if (const int code = readKeyMap(context, session, *profile, map); code != kExitOk)
            return code;
        const CliTexts texts;
        // Read even though only the key map is listed, because describeAssignment takes the macro
        // list to put an assignment into words.
        std::vector<MacroRecord> macros;
        if (const int code = readMacros(context, session, texts, macros); code != kExitOk)
            return code;
        AssignmentTable table{};
        // `table` is indexed by key row, while `map` and the factory map are indexed by position;
        // the loop below joins the two.
        decodeKeyMap(table, map, session.defaults);

        Json keys = Json::array();
        std::vector<bool> shown(kAssignmentRows, false);
        for (std::size_t position = 0; position < kKeyMapPositions; ++position) {
            const KeyCode code = entryKeyCode(session.defaults[position]);
            const KeyRow row = keyRowFromCode(code);
            // A key found at several positions is listed once, at the first. If positions 5 and 90
            // hold the same key, only 5 appears, with the entry of position 5. Code 0 and row 0
            // stand for no listable key.
            if (code == 0 || row == 0 || shown[row]) continue;
            shown[row] = true;
            std::string name = portableKeyName(code);
            // A key without a portable name is shown by its code, so code 135 prints as "135" and
            // the row is not lost.
            if (name.empty()) name = std::to_string(code);
            keys.push_back({{"key", name},
                            {"position", position},
                            {"assignment", describeAssignment(table[row], row, macros)},
                            {"entry", entryHex(map[position])}});
        }
        const bool active = *profile == session.info.activeProfile;
        if (context.options.json) {
            // The replace handler puts U+FFFD where text is not valid UTF-8; the default handler
            // would throw instead. An indent of -1 keeps the output on one line.
            context.out << Json{{"profile", *profile}, {"active", active}, {"keys", keys}}.dump(
                               -1, ' ', false, Json::error_handler_t::replace)
                        << "\n";
            return kExitOk;
        }
        context.out << "Profile " << *profile << (active ? " (active)" : "") << "\n";
        // The 18 columns of the heading match the 17 plus one space used for each row below;
        // change them together.
        context.out << std::left << std::setw(18) << "KEY" << std::setw(8) << "ENTRY"
                    << "ASSIGNMENT\n";
        for (const Json& key : keys)
            // A name longer than its column still keeps a space before the entry.
            context.out << std::left << std::setw(17) << key["key"].get<std::string>() << ' '
                        << std::setw(8) << key["entry"].get<std::string>()
                        << key["assignment"].get<std::string>() << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeKeysVerb() {
    return std::make_unique<KeysVerb>();
}

} // namespace tavrix::cli
