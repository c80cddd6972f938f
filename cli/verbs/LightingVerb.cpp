// tavrixctl lighting [--profile N] [show | set FIELD=VALUE... | defaults]: the lighting record
// of one on-board profile (the active one unless --profile names another). `set` sends each
// change at once, in the order given, with exactly the bytes the lighting panel sends for it.
#include "cli/verbs/LightingSupport.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "lighting/Colour.h"
#include "lighting/LightingModes.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

using lighting::LightingChange;

// One FIELD=VALUE after parsing: "direction=second" becomes the Direction change with argument 1.
struct Setting {
    std::string text; // as typed, for messages
    LightingChange change;
    std::uint32_t argument;
};

// Accepts a whole decimal number from 0 to `max`. "12x" fails because parsing stops before the
// end, "-1" because the type is unsigned, and a number too large for 32 bits through the error
// code.
std::optional<std::uint32_t> number(std::string_view text, std::uint32_t max) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// Ties a field's name to its change, its parser and the wording of its error. The parsers are
// plain function pointers, so their lambdas cannot capture anything.
struct FieldRow {
    std::string_view field;
    LightingChange change;
    std::string_view values; // for the message when a value is wrong
    std::optional<std::uint32_t> (*parse)(std::string_view);
};

// parseSetting searches this table, so a new field needs only a row here. The ranges in the
// messages are fixed text while the checks use constants; keep both in step.
const FieldRow kFields[] = {
    {"mode", LightingChange::Mode, "a mode number",
     [](std::string_view v) { return number(v, 255); }},
    {"brightness", LightingChange::Brightness, "0..5",
     [](std::string_view v) { return number(v, lighting::kMaxBrightness); }},
    {"speed", LightingChange::Speed, "0..5",
     [](std::string_view v) { return number(v, lighting::kMaxSpeed); }},
    {"direction", LightingChange::Direction, "first or second",
     [](std::string_view v) -> std::optional<std::uint32_t> {
         // The first direction is 0 and the second is 1, the reverse of the bool that
         // directionWord takes.
         if (v == directionWord(true)) return 0;
         if (v == directionWord(false)) return 1;
         return std::nullopt;
     }},
    {"colour", LightingChange::EffectColour, "#RRGGBB",
     [](std::string_view v) -> std::optional<std::uint32_t> {
         // The leading '#' is required here, before parseColourText sees the value; this also
         // keeps an empty value from reaching front().
         if (v.empty() || v.front() != '#') return std::nullopt;
         return lighting::parseColourText(v);
     }},
    {"multicolour", LightingChange::Multicolour, "on or off",
     [](std::string_view v) -> std::optional<std::uint32_t> {
         if (v == "on") return 1;
         if (v == "off") return 0;
         return std::nullopt;
     }},
    {"fixed", LightingChange::FixedColour, "red, yellow, green or blue",
     [](std::string_view v) -> std::optional<std::uint32_t> {
         const auto index = fixedColourFromWord(v);
         // An unknown word must stay an empty result; colour number 0 is valid and means red.
         if (!index) return std::nullopt;
         return static_cast<std::uint32_t>(*index);
     }},
};

// Words are parsed into settings first, then the session is opened, and finally one of show, set
// or defaults runs on it.
class LightingVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        std::string action;
        std::vector<Setting> settings;
        // The whole command line is parsed before the keyboard is opened, so a typing error in the
        // last word sends none of the earlier changes.
        for (std::size_t i = 0; i < args.size(); ++i) {
            int usage = kExitOk;
            // Tried first, so --profile may stand before the action, after it or between settings,
            // as in "set speed=3 --profile 1". If it is repeated, the last one counts.
            if (takeProfileOption(context, "lighting", args, i, profile, usage)) {
                if (usage != kExitOk) return usage;
            } else if (action.empty() &&
                       (args[i] == "show" || args[i] == "set" || args[i] == "defaults")) {
                // Only the first such word becomes the action. In "set show" the second word goes
                // to parseSetting and is refused for lacking '='.
                action = args[i];
            } else if (action == "set") {
                if (const int code = parseSetting(context, args[i], settings); code != kExitOk)
                    return code;
            } else {
                return usageError(context, "lighting", "unexpected argument '" + args[i] + "'");
            }
        }
        // Without an action the verb only reads and prints.
        if (action.empty()) action = "show";
        if (action == "set" && settings.empty())
            return usageError(context, "lighting", "set needs at least one FIELD=VALUE");

        LightingSession session;
        if (const int code = openLighting(context, profile, session); code != kExitOk) return code;
        // Defaults are written without reading the current lighting first; set and show both go
        // through readLighting before they touch the model's state.
        if (action == "defaults") return writeDefaults(context, session);
        if (const int code = readLighting(context, session); code != kExitOk) return code;
        if (action == "set") return applySettings(context, session, settings);
        show(context, session);
        return kExitOk;
    }

private:
    static int parseSetting(VerbContext& context, const std::string& word,
                            std::vector<Setting>& settings) {
        // The split is at the first '=', so "colour=#FF0000" gives "colour" and "#FF0000". "mode="
        // gives an empty value, which the parser refuses.
        const auto equals = word.find('=');
        if (equals == std::string::npos)
            return usageError(context, "lighting", "'" + word + "' is not FIELD=VALUE");
        // Both views point into `word`, which the caller's argument list keeps alive for the whole
        // call.
        const std::string_view field = std::string_view(word).substr(0, equals);
        const std::string_view value = std::string_view(word).substr(equals + 1);
        for (const FieldRow& row : kFields) {
            if (row.field != field) continue;
            const auto argument = row.parse(value);
            if (!argument)
                return usageError(context, "lighting",
                                  std::string(field) + " takes " + std::string(row.values));
            // Repeated fields are not merged: "speed=1 speed=4" stores two settings, and both are
            // applied in that order.
            settings.push_back({word, row.change, *argument});
            return kExitOk;
        }
        return usageError(context, "lighting", "unknown field '" + std::string(field) + "'");
    }

    static int writeDefaults(VerbContext& context, LightingSession& session) {
        // The argument is a plain 0 because Defaults carries no value of its own.
        const auto outcome = session.model->change(LightingChange::Defaults, 0);
        if (outcome.deviceResult != device::kResultSuccess)
            return context.transactionFailed("writing the lighting defaults", outcome.deviceResult);
        context.out << "Profile " << session.profile << ": lighting defaults written\n";
        return kExitOk;
    }

    static int applySettings(VerbContext& context, LightingSession& session,
                             const std::vector<Setting>& settings) {
        // Every mode is checked before anything is sent, so a wrong one leaves the keyboard as
        // it was.
        for (const Setting& s : settings) {
            // Only modes need this check; the other fields had their values limited by their
            // parsers.
            if (s.change != LightingChange::Mode) continue;
            const int mode = static_cast<int>(s.argument);
            // A mode must pass two tests: the keyboard offers it, and findMode knows it. Either
            // failure returns before the sending loop starts.
            if (!session.model->supportsMode(mode)) {
                context.err << "tavrixctl: the keyboard does not offer mode " << mode
                            << "; nothing was written\n";
                return kExitFailure;
            }
            if (!lighting::findMode(mode)) {
                context.err << "tavrixctl: mode " << mode
                            << " is not one this tool can choose; nothing was written\n";
                return kExitFailure;
            }
        }
        // Changes go out one by one, and the first failure stops the rest. If "brightness=3
        // speed=2" fails on speed, the brightness stays written and its line has already been
        // printed.
        for (const Setting& s : settings) {
            const auto outcome = session.model->change(s.change, s.argument);
            // Checked before the device result, because with nothing sent there is no transfer to
            // judge. The loop then goes on with the next setting.
            if (outcome.status == lighting::PlanStatus::Unchanged) {
                context.out << s.text << ": unchanged, nothing sent\n";
                continue;
            }
            if (outcome.deviceResult != device::kResultSuccess)
                return context.transactionFailed("writing " + s.text, outcome.deviceResult);
            context.out << s.text << ": written\n";
        }
        return kExitOk;
    }

    // Prints the state that readLighting loaded into the model, so that call must have succeeded
    // first.
    static void show(VerbContext& context, const LightingSession& session) {
        const ModeNames names;
        const lighting::LightingState& state = session.model->state();
        const bool first = state.direction == lighting::kDirectionFirst;
        // The record holds speed the other way round from what is shown: with a maximum of 5, a
        // stored 1 is shown as 4 and a stored 5 as 0.
        const int speedPosition = lighting::kMaxSpeed - state.speed;
        // A reference into the session's model, so the model must outlive its use here.
        const auto& modes = session.model->modeList().modes();
        if (context.options.json) {
            nlohmann::json list = nlohmann::json::array();
            for (int mode : modes)
                list.push_back({{"mode", mode}, {"name", names.name(mode)}});
            // nlohmann::json sorts object keys by name, so the output order differs from the order
            // written here; readers should go by key.
            const nlohmann::json json = {{"profile", session.profile},
                                         {"mode", state.mode},
                                         {"modeName", names.name(state.mode)},
                                         {"brightness", state.brightness},
                                         {"speed", speedPosition},
                                         {"direction", directionWord(first)},
                                         {"multicolour", state.multicolour},
                                         {"colour", lighting::colourText(state.colour)},
                                         {"fixed", fixedColourWord(state.fixedColour)},
                                         {"rate", state.reportRate},
                                         {"modes", list}};
            context.out << json.dump() << "\n";
            return;
        }
        context.out << "Profile: " << session.profile << "\n"
                    << "Mode: " << state.mode << " " << names.name(state.mode) << "\n"
                    << "Brightness: " << state.brightness << "\n"
                    << "Speed: " << speedPosition << "\n"
                    << "Direction: " << directionWord(first) << "\n"
                    << "Multicolour: " << (state.multicolour ? "on" : "off") << "\n"
                    << "Colour: " << lighting::colourText(state.colour) << "\n"
                    << "Fixed colour: " << fixedColourWord(state.fixedColour) << "\n"
                    << "Report rate: " << state.reportRate << "\n"
                    << "Modes:\n";
        // The modes are listed in the model's order; an empty list leaves just the heading.
        for (int mode : modes)
            context.out << "  " << mode << " " << names.name(mode) << "\n";
    }
};

} // namespace

std::unique_ptr<Verb> makeLightingVerb() {
    return std::make_unique<LightingVerb>();
}

} // namespace tavrix::cli
