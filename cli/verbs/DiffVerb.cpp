// tavrixctl diff FILE [FILE2]: what differs between a profile file and the keyboard, or between
// two profile files. Exit status as diff(1): 0 the same, 1 different, 2 trouble with the
// command line or a file; the keyboard's own codes (3..6) as every verb.
#include "base/Utf8.h"
#include "cli/CliTexts.h"
#include "cli/verbs/ActionWords.h"
#include "cli/verbs/KeyboardSession.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "keys/EnglishKeyNames.h"
#include "profiles/ProfileDiff.h"
#include "profiles/ProfileFile.h"

#include <iomanip>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

using Json = nlohmann::ordered_json;

// Returned only after a completed comparison that found differences.
constexpr int kExitDifferent = 1;
// diff(1)'s "trouble": a file that cannot be read or is damaged is never compared.
constexpr int kExitTrouble = 2;

// One side of the comparison: a file, or the keyboard.
struct Side {
    // The file path as typed, or "keyboard"; it names the side in both output forms.
    std::string label;
    ProfileContent content;
};

// readInputFile gives kExitFailure for a file that is too large or does not fit in memory. For
// this verb that is trouble; other codes pass through unchanged.
int troubleFrom(int code) {
    return code == kExitFailure ? kExitTrouble : code;
}

// The side is filled only once the whole image has parsed, so a damaged file leaves it empty.
int readFileSide(VerbContext& context, const std::string& path, Side& side) {
    std::vector<std::uint8_t> bytes;
    if (const int code = readInputFile(context, path, bytes); code != kExitOk)
        return troubleFrom(code);
    auto content = parseProfileImage(bytes);
    if (!content) {
        context.err << "tavrixctl: " << path << ": damaged, not compared: "
                    << describeProfileFileProblem(content.problem().kind) << "\n";
        return kExitTrouble;
    }
    side.label = path;
    side.content = std::move(*content);
    return kExitOk;
}

// The session belongs to the caller, which needs the factory key map again after the read to
// choose the rows to compare.
int readKeyboardSide(VerbContext& context, KeyboardSession& session, Side& side) {
    if (const int code = openKeyboard(context, session); code != kExitOk) return code;
    const CliTexts texts;
    if (const int code = readKeyboardContent(context, session, texts, side.content);
        code != kExitOk)
        return code;
    side.label = "keyboard";
    return kExitOk;
}

// A row whose key has no portable name is shown by number, for example "row 12".
std::string keyName(KeyRow row) {
    const std::string name = portableKeyName(codeFromKeyRow(row));
    return name.empty() ? "row " + std::to_string(row) : name;
}

// An index at or past the end gives "(none)", which covers a macro that stops where the other goes
// on. A release of a key without a name, code 200 with a delay of 15, reads "200 up after 15 ms".
std::string actionText(const MacroRecord& macro, std::size_t index) {
    if (index >= macro.actionCount) return "(none)";
    const MacroAction& action = macro.actions[index];
    std::string key = portableKeyName(action.key);
    if (key.empty()) key = std::to_string(action.key);
    return key + (action.release ? " up" : " down") + " after " + std::to_string(action.delayMs) +
           " ms";
}

// Returns the first macro with exactly this name, or null. The pointer points into the given list
// and is valid only while that list is unchanged.
const MacroRecord* macroNamed(const std::vector<MacroRecord>& macros, const std::u16string& name) {
    for (const MacroRecord& macro : macros)
        if (macroName(macro) == name) return &macro;
    return nullptr;
}

// printText compares against "added" and "removed" to choose its layout, so these words must
// change in both places.
std::string_view changeWord(MacroChange change) {
    switch (change) {
    case MacroChange::Added:
        return "added";
    case MacroChange::Removed:
        return "removed";
    case MacroChange::Changed:
        break;
    }
    return "changed";
}

// A missing text becomes null and an empty one stays an empty string, so the two remain distinct
// in both output forms.
Json optionalText(const std::optional<std::u16string>& text) {
    return text ? Json(utf8FromUtf16(*text)) : Json(nullptr);
}

// The differences as data; the text form is printed from the same rows.
Json differencesJson(const Side& left, const Side& right, const ProfileDifferences& diff) {
    // Each side is described with its own macro list, because a macro id only has meaning within
    // the content it came from.
    Json keys = Json::array();
    for (const KeyDifference& d : diff.keys)
        keys.push_back({{"profile", d.profile},
                        {"key", keyName(d.row)},
                        {"left", describeAssignment(d.left, d.row, left.content.macros)},
                        {"right", describeAssignment(d.right, d.row, right.content.macros)}});
    Json macros = Json::array();
    for (const MacroDifference& d : diff.macros) {
        Json row = {{"name", utf8FromUtf16(d.name)},
                    {"change", changeWord(d.change)},
                    {"leftActions", d.leftActions},
                    {"rightActions", d.rightActions}};
        // Play counts and the first different action exist only on changed rows. printText depends
        // on this: it finishes added and removed rows before it reads these fields.
        if (d.change == MacroChange::Changed) {
            row["leftPlayCount"] = d.leftCycles;
            row["rightPlayCount"] = d.rightCycles;
            if (d.firstDifferentAction) {
                const std::size_t i = *d.firstDifferentAction;
                // Counted from 1 for the reader, while actionText below takes the index from 0:
                // index 0 is shown as action 1.
                row["firstDifferentAction"] = i + 1;
                row["leftAction"] = actionText(*macroNamed(left.content.macros, d.name), i);
                row["rightAction"] = actionText(*macroNamed(right.content.macros, d.name), i);
            } else {
                row["firstDifferentAction"] = nullptr;
            }
        }
        macros.push_back(std::move(row));
    }
    Json texts = Json::array();
    for (const TextDifference& d : diff.texts)
        texts.push_back({{"profile", d.profile},
                         {"key", keyName(d.row)},
                         {"left", optionalText(d.left)},
                         {"right", optionalText(d.right)}});
    return {{"left", left.label}, {"right", right.label}, {"same", diff.empty()},
            {"keys", keys},       {"macros", macros},     {"texts", texts}};
}

// Works from the JSON alone, so a field renamed in differencesJson must be renamed here as well;
// reading a missing key of a const object is not allowed by the library.
void printText(std::ostream& out, const Json& json) {
    const std::string left = json["left"].get<std::string>();
    const std::string right = json["right"].get<std::string>();
    if (json["same"].get<bool>()) {
        out << left << " and " << right << " hold the same configuration\n";
        return;
    }
    out << "--- " << left << "\n+++ " << right << "\n";
    // No profile is -1, so the first row prints a heading. A heading appears whenever the profile
    // changes from one row to the next, so rows of one profile need to be adjacent to share one.
    int shownProfile = -1;
    for (const Json& key : json["keys"]) {
        const int profile = key["profile"].get<int>();
        if (profile != shownProfile) out << "Profile " << profile << "\n";
        shownProfile = profile;
        // The width pads short names to 17 columns and does not cut longer ones. It applies only
        // to the next item written, so the actions that follow are not padded.
        out << "  " << std::left << std::setw(17) << key["key"].get<std::string>() << ' '
            << key["left"].get<std::string>() << " -> " << key["right"].get<std::string>() << "\n";
    }
    if (!json["macros"].empty()) out << "Macros\n";
    for (const Json& macro : json["macros"]) {
        const std::string change = macro["change"].get<std::string>();
        out << "  " << std::left << std::setw(8) << change << ' '
            << macro["name"].get<std::string>();
        if (change == "added") {
            out << " (" << macro["rightActions"].get<std::size_t>() << " actions)\n";
            continue;
        }
        if (change == "removed") {
            out << " (" << macro["leftActions"].get<std::size_t>() << " actions)\n";
            continue;
        }
        out << ": " << macro["leftActions"].get<std::size_t>() << " -> "
            << macro["rightActions"].get<std::size_t>() << " actions";
        // Two macros with the same actions can still differ in play count; then this part is
        // printed and the one below is skipped, since firstDifferentAction is null.
        if (macro["leftPlayCount"] != macro["rightPlayCount"])
            out << ", played " << macro["leftPlayCount"].get<unsigned>() << " -> "
                << macro["rightPlayCount"].get<unsigned>() << " times";
        if (!macro["firstDifferentAction"].is_null())
            out << ", first difference at action "
                << macro["firstDifferentAction"].get<std::size_t>() << ": "
                << macro["leftAction"].get<std::string>() << " -> "
                << macro["rightAction"].get<std::string>();
        out << "\n";
    }
    if (!json["texts"].empty()) out << "Texts\n";
    for (const Json& text : json["texts"]) {
        auto quoted = [](const Json& value) {
            return value.is_null() ? std::string("(none)") : "\"" + value.get<std::string>() + "\"";
        };
        out << "  Profile " << text["profile"].get<int>() << ", " << text["key"].get<std::string>()
            << ": " << quoted(text["left"]) << " -> " << quoted(text["right"]) << "\n";
    }
}

class DiffVerb final : public Verb {
public:
    // The first file is read before the keyboard is opened, so a missing or damaged file ends the
    // run without touching the device.
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        if (args.empty() || args.size() > 2)
            return usageError(context, "diff", "diff takes FILE, or FILE1 FILE2");
        Side left;
        Side right;
        if (const int code = readFileSide(context, args[0], left); code != kExitOk) return code;
        CompareOptions options;
        KeyboardSession session;
        if (args.size() == 2) {
            if (const int code = readFileSide(context, args[1], right); code != kExitOk)
                return code;
        } else {
            if (const int code = readKeyboardSide(context, session, right); code != kExitOk)
                return code;
            // Only rows whose key is on this keyboard's factory map are compared. A file may hold
            // assignments for other rows, and those are left out of the result.
            options.rows.reset();
            for (KeyRow row = 0; row < kAssignmentRows; ++row)
                options.rows.set(row, keyIsOnMap(session.defaults, row));
            // readKeyboardContent fills key tables and macros but no texts, so comparing texts
            // would report those in the file as differences.
            options.compareTexts = false;
        }
        const ProfileDifferences diff =
            compareProfileContents(left.content, right.content, options);
        const Json json = differencesJson(left, right, diff);
        // The replace handler matters for labels: a file path need not be valid UTF-8, and dump
        // would otherwise throw on it. The indent of -1 puts the whole result on one line.
        if (context.options.json)
            context.out << json.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        else
            printText(context.out, json);
        // The exit code comes from the comparison itself, so it is the same for the JSON and text
        // forms.
        return diff.empty() ? kExitOk : kExitDifferent;
    }
};

} // namespace

std::unique_ptr<Verb> makeDiffVerb() {
    return std::make_unique<DiffVerb>();
}

} // namespace tavrix::cli
