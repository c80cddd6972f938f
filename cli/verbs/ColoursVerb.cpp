// tavrixctl colours [--profile N] [show | set KEY #RRGGBB | upload USERMODE]: the per-key
// colours of the user lighting mode. `show` prints the current user mode's colours from the
// profile's user-mode file; `set` paints one key as a click with the paint tool does (one
// 3-byte write and the key's entry in the file); `upload` sends one user mode's colours.
#include "cli/verbs/UserModeSupport.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "keys/EnglishKeyNames.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

namespace tavrix::cli {

namespace {

using namespace lighting;

// Takes the number as the settings hold it; anything other than 0 or 1 reads as "none", so an
// unexpected value still prints.
std::string_view toolWord(int tool) {
    switch (tool) {
    case 0:
        return "paint";
    case 1:
        return "base";
    default:
        return "none";
    }
}

// Builds the JSON array and the text lines in one pass over the keys, so both forms list the same
// entries, and prints one of them at the end.
int show(VerbContext& context, UserModeSession& session) {
    UserModeFile& file = session.file();
    if (file.state() == UserModeFileState::Damaged)
        return damagedUserModeFile(context, file.path());
    const int mode = file.presentMode();
    const UserModeSettings settings = file.settings(mode);
    const std::string name = file.name(mode);
    nlohmann::json keys = nlohmann::json::array();
    std::ostringstream lines;
    // Starts at a value meant to equal no slot, so the first key is shown. Only neighbours are
    // compared: slots 5, 5, 6 print twice, but 5, 6, 5 would print three times, so keys sharing a
    // slot must stay together in onScreenKeys().
    int lastSlot = -1;
    for (const OnScreenKey& key : onScreenKeys()) {
        // The nine macro keys share one entry: shown once.
        if (key.slot == lastSlot) continue;
        lastSlot = key.slot;
        const KeyEntry entry = file.keyEntry(mode, key.slot);
        // The shared entry is labelled for the whole group, because the name of the first macro
        // key alone would suggest that the colour is its own.
        const std::string keyName =
            key.kind == OnScreenKeyKind::MacroKey ? "G1-G9" : onScreenKeyName(key);
        keys.push_back({{"key", keyName},
                        {"slot", key.slot},
                        {"colour", colourText(entry.colour)},
                        {"followsBase", entry.followsBase}});
        lines << "  " << keyName << " " << colourText(entry.colour)
              << (entry.followsBase ? " (base)" : "") << "\n";
    }
    if (context.options.json) {
        context.out << nlohmann::json{{"profile", session.profile},
                                      {"userMode", mode},
                                      {"name", name},
                                      {"tool", toolWord(settings.tool)},
                                      {"baseColour", colourText(settings.baseColour)},
                                      {"paintColour", colourText(settings.paintColour)},
                                      {"keys", keys}}
                           .dump()
                    << "\n";
        return kExitOk;
    }
    context.out << "Profile " << session.profile << ", user mode " << mode << " \"" << name
                << "\": tool " << toolWord(settings.tool) << ", base colour "
                << colourText(settings.baseColour) << ", paint colour "
                << colourText(settings.paintColour) << "\n"
                << lines.str();
    return kExitOk;
}

// Paints on the keyboard and in the file through paintKey, whose outcome reports the two
// separately. The caller has already made sure that the key can be painted.
int set(VerbContext& context, UserModeSession& session, const OnScreenKey& key, Colour colour) {
    UserModeFile& file = session.file();
    // The rest of a damaged file is unknown: painting one key would mix it with defaults.
    if (file.state() == UserModeFileState::Damaged)
        return damagedUserModeFile(context, file.path());
    const int mode = file.presentMode();
    // The paint tool with this colour, without changing the paint colour kept in the file.
    UserModeSettings settings = file.settings(mode);
    // `settings` is a local copy; changing its tool and colour steers this one paintKey call,
    // whatever tool the file has selected.
    settings.tool = static_cast<int>(UserModeTool::Paint);
    settings.paintColour = colour;
    const PaintOutcome outcome = session.colours->paintKey(key.id, settings, file, mode);
    // The device result is checked before `stored`, so a failed write to the keyboard is reported
    // as such and not as a file problem.
    if (outcome.deviceResult != device::kResultSuccess)
        return context.transactionFailed("writing the key colour", outcome.deviceResult);
    // Here the keyboard has taken the colour but the file has not, so the two disagree. The verb
    // returns failure even though the key looks right, and the message says how long that lasts.
    if (!outcome.stored) {
        const std::string why = file.problem();
        context.err << "tavrixctl: cannot write " << file.path().string()
                    << (why.empty() ? std::string() : " (" + why + ")") << ": "
                    << onScreenKeyName(key)
                    << " shows the colour until the keyboard is attached again, which brings "
                       "back the colour the file keeps\n";
        return kExitFailure;
    }
    context.out << onScreenKeyName(key) << ": " << colourText(colour) << " written (profile "
                << session.profile << ", user mode " << mode << ")\n";
    return kExitOk;
}

int upload(VerbContext& context, UserModeSession& session, int mode) {
    const int result = session.modes->uploadUserMode(mode);
    // Refusals are asked for first because they have their own message and exit code; only what is
    // left is reported as a failed transaction.
    if (const auto refused = userModeRefusal(context, session, result)) return *refused;
    if (result != device::kResultSuccess)
        return context.transactionFailed("sending the key colours", result);
    context.out << "User mode " << mode << " \"" << session.file().name(mode)
                << "\" sent to profile " << session.profile << "\n";
    return kExitOk;
}

// Settles the whole command line before a session is opened, so a typing mistake is reported
// without touching the keyboard.
class ColoursVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        std::vector<std::string> words;
        for (std::size_t i = 0; i < args.size(); ++i) {
            int usage = kExitOk;
            // True means the argument belonged to the profile option. `usage` then differs from
            // kExitOk if its value was wrong, and that code ends the verb.
            if (takeProfileOption(context, "colours", args, i, profile, usage)) {
                if (usage != kExitOk) return usage;
            } else {
                words.push_back(args[i]);
            }
        }
        // With no words left the verb shows the colours, so "colours --profile 1" is the same as
        // "colours --profile 1 show".
        const std::string action = words.empty() ? "show" : words[0];
        // `key` and `colour` are filled only for "set" and `mode` only for "upload". The dispatch
        // at the end dereferences them on the strength of the same action word, so a new action
        // must fill what it uses.
        const OnScreenKey* key = nullptr;
        Colour colour = 0;
        std::optional<int> mode;
        if (action == "show") {
            if (words.size() > 1) return usageError(context, "colours", "show takes nothing more");
        } else if (action == "set") {
            if (words.size() != 3)
                return usageError(context, "colours", "set takes KEY and #RRGGBB");
            key = onScreenKeyFromName(words[1]);
            if (!key) return usageError(context, "colours", unknownKeyNameMessage(words[1]));
            // The macro keys share one entry, so painting one of them would not be a change to a
            // single key.
            if (!isPaintable(key->kind))
                return usageError(context, "colours",
                                  "the G keys are not painted one by one; they follow the base "
                                  "colour");
            // The '#' is required here, before parseColourText is called, so "FF0000" is refused
            // whatever that function accepts. Most shells treat an unquoted word starting with '#'
            // as a comment; the colour then never arrives and the word count above fails.
            const auto parsed =
                words[2].starts_with('#') ? parseColourText(words[2]) : std::nullopt;
            if (!parsed) return usageError(context, "colours", "the colour is #RRGGBB");
            colour = *parsed;
        } else if (action == "upload") {
            // The assignment inside the condition runs only when the word count is right. The test
            // asks whether the optional holds a value, not whether the number is nonzero, so user
            // mode 0 is accepted.
            if (words.size() != 2 || !(mode = parseUserModeNumber(words[1])))
                return usageError(context, "colours", "upload takes a user mode 0..9");
        } else {
            return usageError(context, "colours", "unknown action '" + action + "'");
        }

        UserModeSession session;
        // The third argument is true for "set" and "upload", which send colours to the keyboard,
        // and false for "show", which only prints what the file holds.
        if (const int code = openUserModes(context, profile, action != "show", session);
            code != kExitOk)
            return code;
        if (action == "set") return set(context, session, *key, colour);
        if (action == "upload") return upload(context, session, *mode);
        return show(context, session);
    }
};

} // namespace

std::unique_ptr<Verb> makeColoursVerb() {
    return std::make_unique<ColoursVerb>();
}

} // namespace tavrix::cli
