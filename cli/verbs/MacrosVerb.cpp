// tavrixctl macros: the keyboard's macro list, decoded from its macro memory.
#include "cli/CliTexts.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "profiles/json/ProfileJsonExport.h"

#include <iomanip>
#include <ostream>

namespace tavrix::cli {

namespace {

using profile_json::Json;
using profile_json::macroActionJson;

// Prints the macros as one JSON object or as a text table. Arguments are refused before the
// keyboard is opened, and a failed open or read ends the run with that step's exit code, so no
// partial list is printed here.
class MacrosVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        if (!args.empty()) return usageError(context, "macros", "macros takes no arguments");
        KeyboardSession session;
        if (const int code = openKeyboard(context, session); code != kExitOk) return code;
        const CliTexts texts;
        std::vector<MacroRecord> macros;
        if (const int code = readMacros(context, session, texts, macros); code != kExitOk)
            return code;

        if (context.options.json) {
            Json list = Json::array();
            for (std::size_t i = 0; i < macros.size(); ++i) {
                Json actions = Json::array();
                // Only the first actionCount entries of actions are exported: a count of 3 gives
                // actions[0] to actions[2].
                for (std::size_t a = 0; a < macros[i].actionCount; ++a)
                    actions.push_back(macroActionJson(macros[i].actions[a]));
                // position is the zero-based place in the list as read and is kept apart from the
                // macro's own id. The name is converted because JSON strings must be UTF-8.
                list.push_back({{"position", i},
                                {"id", macros[i].id},
                                {"name", utf8FromUtf16(macroName(macros[i]))},
                                {"cycles", macros[i].cycles},
                                {"actions", std::move(actions)}});
            }
            // An indent of -1 keeps the object on one line, and false leaves non-ASCII letters
            // unescaped. With the replace handler a name with invalid UTF-8 gets a replacement
            // character; the default handler would throw.
            context.out << Json{{"macroCapacity", session.info.macroCapacity},
                                {"macros", std::move(list)}}
                               .dump(-1, ' ', false, Json::error_handler_t::replace)
                        << "\n";
            return kExitOk;
        }
        // Only the table needs this case; as JSON, no macros is simply an empty array beside the
        // capacity.
        if (macros.empty()) {
            context.out << "The keyboard holds no macros.\n";
            return kExitOk;
        }
        // setw holds for one output only, so header and rows repeat the widths 5, 8 and 9, which
        // must stay equal. The name comes last, where its length shifts no other column.
        context.out << std::left << std::setw(5) << "ID" << std::setw(8) << "CYCLES" << std::setw(9)
                    << "ACTIONS"
                    << "NAME\n";
        for (const MacroRecord& macro : macros)
            context.out << std::left << std::setw(5) << macro.id << std::setw(8)
                        << static_cast<unsigned>(macro.cycles) << std::setw(9) << macro.actionCount
                        << utf8FromUtf16(macroName(macro)) << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeMacrosVerb() {
    return std::make_unique<MacrosVerb>();
}

} // namespace tavrix::cli
