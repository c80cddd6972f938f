/*
 * Translates between a key's assignment record and the words a person types for it. Printing turns
 * the record into text, taking a macro's name and default play count from the macro list. Parsing
 * splits the text at its first colon, lets the word before it pick a handler, and has that handler
 * complete a partly filled ParsedAction or return an ActionError. No state is kept between calls,
 * so the caller must pass the macro list the record belongs to: a record refers to a macro by id,
 * while the parsed result also gives its position in that list.
 */
#include "cli/verbs/ActionWords.h"

#include "cli/verbs/VerbArguments.h"
#include "keys/AssignmentKindNames.h"
#include "keys/EnglishKeyNames.h"
#include "keys/KeyMap.h"

#include <algorithm>
#include <cctype>
#include <variant>

namespace tavrix::cli {

namespace {

// A mouse function is stored as a SingleKey record whose value is one of these codes, so the word
// is what tells it apart from a keyboard key in text.
struct MouseWord {
    std::string_view word;
    KeyCode code;
};
// Read in both directions, by describeAssignment and mouseAction, so a printed word parses back to
// the same code. The words are lower case because mouseAction compares them with lowered input,
// and its error message lists them by hand, so a new entry must be added there too.
constexpr MouseWord kMouseWords[] = {
    {"left", keycode::kMouseLeft},       {"right", keycode::kMouseRight},
    {"middle", keycode::kMouseMiddle},   {"wheel-up", keycode::kWheelUp},
    {"wheel-down", keycode::kWheelDown},
};

// Folds byte by byte, so a letter that takes several bytes in UTF-8 is not folded as one
// character. The cast to unsigned char is needed because tolower is undefined for negative values,
// which such bytes have where char is signed.
std::string lowered(std::string_view text) {
    std::string out;
    for (const char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Chooses the text by kind and falls back to a number wherever a value has no name, so an unusual
// record still prints something distinct.
std::string describeAssignment(const KeyAssignment& record, KeyRow row,
                               const std::vector<MacroRecord>& macros) {
    (void)row;
    const std::string kind(assignmentKindName(record.kind));
    // A kind without a name cannot go through the switch below, whose default branch returns the
    // name alone; its number is printed instead, so kind 200 without a name would give "kind:200".
    if (kind.empty()) return "kind:" + std::to_string(static_cast<unsigned>(record.kind));
    switch (record.kind) {
    case AssignmentKind::SingleKey: {
        // Mouse codes are tried first because they share the SingleKey kind with keyboard keys and
        // would otherwise be printed with the "key" prefix.
        for (const MouseWord& mouse : kMouseWords)
            if (record.value == mouse.code) return "mouse:" + std::string(mouse.word);
        // The range check comes before the cast so that a larger value is not cut down to the code
        // of some other key: 65536 is printed as that number, not as code 0.
        const std::string name =
            record.value <= 0xFFFF ? portableKeyName(static_cast<KeyCode>(record.value)) : "";
        return kind + ":" + (name.empty() ? std::to_string(record.value) : name);
    }
    case AssignmentKind::PlayMacro: {
        auto it = std::find_if(macros.begin(), macros.end(),
                               [&](const MacroRecord& m) { return m.id == record.value; });
        // The record can hold an id that no macro in the list has; the '#' marks the number as an
        // id, so id 7 gives "#7" after the colon, without a count.
        if (it == macros.end()) return kind + ":#" + std::to_string(record.value);
        // The keyboard keeps the play count with the macro: a record read back has tag 0, and
        // a macro key's record keeps its slot tag (0x301..) there, which is no count.
        const bool tagIsCount = record.tag >= 1 && record.tag <= kMaxPlayCount;
        // A tag of 2 prints "*2" whatever the macro says; a tag of 0 with 3 cycles in the macro
        // prints "*3".
        const unsigned count = tagIsCount ? record.tag : it->cycles;
        return kind + ":" + utf8FromUtf16(macroName(*it)) + "*" + std::to_string(count);
    }
    case AssignmentKind::Media: {
        const std::string_view name = englishMediaName(record.value);
        return kind + ":" + (name.empty() ? std::to_string(record.value) : std::string(name));
    }
    case AssignmentKind::FunctionKey:
        return kind + ":" + std::to_string(record.value);
    default:
        // Default, Disabled, StopMacro, LaunchProgram and TextBlock are the word alone.
        return kind;
    }
}

namespace {

// What went wrong with an ACTION: `usage` when the words themselves were wrong, as opposed to
// a name that matches nothing.
struct ActionError {
    std::string message;
    // parseAction passes this on to its caller, and the assign verb answers true with a usage
    // error and false with a plain failure.
    bool usage = false;
};

using ActionResult = std::variant<ParsedAction, ActionError>;

ActionError wrongWords(std::string message) {
    return {std::move(message), true};
}
ActionError unknownName(std::string message) {
    return {std::move(message), false};
}

// Takes the whole ACTION as typed, not the lowered word, so the message quotes the user's own
// spelling and argument.
ActionError unknownAction(std::string_view action) {
    return wrongWords("unknown action '" + std::string(action) +
                      "' (default, disable, key:NAME, mouse:BUTTON, media:NAME, function:N, "
                      "macro:NAME[*COUNT], stop-macro)");
}

// The record is taken by reference inside `parsed`, so the later reset to the default also lands
// in the returned value. The caller must not pass row 0: it stands for a key without a record, and
// a code without a row would then count as the key itself.
ActionResult keyAction(std::string_view argument, KeyRow row, ParsedAction parsed) {
    KeyAssignment& record = parsed.record;
    const auto code = keyCodeFromEnglishName(argument);
    if (!code) return unknownName(unknownKeyNameMessage(argument));
    // Codes from this one upwards belong to the macro keys, which can be given an assignment but
    // cannot be the target of one.
    if (*code >= kMacroKeySlotFirstCode)
        return wrongWords("'" + std::string(argument) + "' is a macro key and cannot be sent");
    record.kind = AssignmentKind::SingleKey;
    record.value = *code;
    // A key given its own function keeps its default.
    if (keyRowFromCode(*code) == row) record = KeyAssignment{{}, macroKeyTag(row)};
    return parsed;
}

ActionResult mouseAction(std::string_view argument, ParsedAction parsed) {
    const std::string wanted = lowered(argument);
    for (const MouseWord& mouse : kMouseWords)
        if (mouse.word == wanted) {
            parsed.record.kind = AssignmentKind::SingleKey;
            parsed.record.value = mouse.code;
            return parsed;
        }
    return wrongWords("unknown mouse function '" + std::string(argument) +
                      "' (left, right, middle, wheel-up, wheel-down)");
}

ActionResult mediaAction(std::string_view argument, ParsedAction parsed) {
    const auto index = mediaIndexFromEnglishName(argument);
    // A misspelt media name is an unknown name, not wrong words, so the user gets the name message
    // and no usage text.
    if (!index) return unknownName(unknownMediaNameMessage(argument));
    parsed.record.kind = AssignmentKind::Media;
    parsed.record.value = static_cast<std::uint32_t>(*index);
    return parsed;
}

ActionResult functionAction(std::string_view argument, ParsedAction parsed) {
    // The limit passed is the highest number allowed, one below the count, because function
    // numbers start at 0.
    const auto number = parseNumber(argument, kFunctionKeyCount - 1);
    if (!number)
        return wrongWords("function takes a number from 0 to " +
                          std::to_string(kFunctionKeyCount - 1));
    parsed.record.kind = AssignmentKind::FunctionKey;
    parsed.record.value = *number;
    return parsed;
}

// The macro named exactly, else the only one named so ignoring case.
std::optional<std::size_t> findMacro(std::string_view name, const std::vector<MacroRecord>& macros,
                                     std::vector<std::string>& names) {
    // With macros "Jump" and "jump", the name "jump" finds the second one exactly, while "JUMP"
    // matches both when folded and finds nothing, so an ambiguous name is never settled by
    // guessing. Of several macros with the very same name the first is taken. `names` is filled in
    // list order for the error message.
    std::optional<std::size_t> exact;
    std::vector<std::size_t> folded;
    for (std::size_t i = 0; i < macros.size(); ++i) {
        names.push_back(utf8FromUtf16(macroName(macros[i])));
        if (names.back() == name && !exact) exact = i;
        if (lowered(names.back()) == lowered(name)) folded.push_back(i);
    }
    if (!exact && folded.size() == 1) exact = folded.front();
    return exact;
}

// Expects `names` as findMacro filled it. A name that fits several macros when case is ignored
// ends up here as well.
std::string unknownMacroMessage(std::string_view name, const std::vector<MacroRecord>& macros,
                                const std::vector<std::string>& names) {
    std::string message = "unknown macro '" + std::string(name) + "'";
    const auto close = closeMatches(name, names);
    if (macros.empty()) return message + "; the keyboard holds no macros";
    if (close.empty()) return message + "; no close match (tavrixctl macros lists them)";
    message += "; close matches: ";
    for (std::size_t i = 0; i < close.size(); ++i)
        message += (i ? ", " : "") + close[i];
    return message;
}

ActionResult macroAction(std::string_view argument, const std::vector<MacroRecord>& macros,
                         ParsedAction parsed) {
    std::string_view name = argument;
    // The last '*' is the separator, so "A*B*2" means macro "A*B" played twice. Whatever follows
    // it must be a count, so a name containing '*' has to be typed with one.
    if (const auto star = argument.rfind('*'); star != std::string_view::npos) {
        const auto count = parseNumber(argument.substr(star + 1), kMaxPlayCount);
        if (!count || *count == 0)
            return wrongWords("the play count after '*' is a number from 1 to " +
                              std::to_string(kMaxPlayCount));
        parsed.playCount = *count;
        name = argument.substr(0, star);
    }
    std::vector<std::string> names;
    const std::optional<std::size_t> found = findMacro(name, macros, names);
    if (!found) return unknownName(unknownMacroMessage(name, macros, names));
    const MacroRecord& macro = macros[*found];
    parsed.record.kind = AssignmentKind::PlayMacro;
    parsed.record.value = macro.id;
    // Without a typed count the macro's own cycles are used, and the clamp lifts a stored 0 to 1.
    // `playCount` stays 0 in that case, which tells the caller to leave the macro's cycles alone.
    // The count replaces the slot tag that parseAction had put in the record.
    const unsigned count = parsed.playCount != 0 ? parsed.playCount : macro.cycles;
    parsed.record.tag = static_cast<std::uint16_t>(std::clamp<unsigned>(count, 1, kMaxPlayCount));
    parsed.macroIndex = *found;
    return parsed;
}

// A word without an argument: only the kinds that need none.
ActionResult bareAction(std::string_view action, std::string_view word, ParsedAction parsed) {
    // "disable" reads as the verb a person types; "disabled" is the kind's name.
    const auto kind = assignmentKindFromName(word == "disable" ? "disabled" : word);
    // An unrecognised word gives an empty optional, which equals none of these kinds, so it is
    // refused together with words such as "key" that lack their argument.
    if (kind == AssignmentKind::Default || kind == AssignmentKind::Disabled ||
        kind == AssignmentKind::StopMacro) {
        parsed.record.kind = *kind;
        return parsed;
    }
    return unknownAction(action);
}

ActionResult actionWithArgument(std::string_view action, std::string_view word,
                                std::string_view argument, KeyRow row,
                                const std::vector<MacroRecord>& macros, ParsedAction parsed) {
    // "mouse" is a word of its own: a key assignment whose target is a mouse function.
    if (word == "mouse") return mouseAction(argument, std::move(parsed));
    // An unknown word is mapped to Default to reach the refusing branch. Kinds that take no
    // argument land there too, so "default:x" is an error and not a default.
    switch (assignmentKindFromName(word).value_or(AssignmentKind::Default)) {
    case AssignmentKind::SingleKey:
        return keyAction(argument, row, std::move(parsed));
    case AssignmentKind::Media:
        return mediaAction(argument, std::move(parsed));
    case AssignmentKind::FunctionKey:
        return functionAction(argument, std::move(parsed));
    case AssignmentKind::PlayMacro:
        return macroAction(argument, macros, std::move(parsed));
    default:
        return unknownAction(action);
    }
}

} // namespace

std::optional<ParsedAction> parseAction(std::string_view action, KeyRow row,
                                        const std::vector<MacroRecord>& macros, std::string& error,
                                        bool& usage) {
    ParsedAction parsed;
    // Set before any handler runs, so the kinds that leave the tag alone keep the one that belongs
    // to this row.
    parsed.record.tag = macroKeyTag(row);
    const auto colon = action.find(':');
    // Without a colon the substr takes the whole text. With several, only the first splits, so
    // "macro:a:b" looks for a macro named "a:b".
    const std::string word = lowered(action.substr(0, colon));
    const ActionResult result = colon == std::string_view::npos
                                    ? bareAction(action, word, std::move(parsed))
                                    : actionWithArgument(action, word, action.substr(colon + 1),
                                                         row, macros, std::move(parsed));
    if (const auto* done = std::get_if<ParsedAction>(&result)) {
        usage = false;
        return *done;
    }
    const auto& failure = std::get<ActionError>(result);
    error = failure.message;
    usage = failure.usage;
    return std::nullopt;
}

} // namespace tavrix::cli
