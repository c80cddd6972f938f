/*
 * Connects verbs to the keyboard and to the text a user types or reads. A session starts with
 * openKeyboard, which fills the bridge, the information block and the factory key map; the read
 * and send helpers use that KeyboardSession and so must run after it. Helpers that return an int
 * print their own message before giving a code other than kExitOk, so a caller only passes the
 * code on. parseAction and describeAssignment translate between typed actions and key records in
 * opposite directions, sharing one table of mouse words. CliTexts supplies the wording, from the
 * language file or from a built-in table.
 */
#include "cli/verbs/ConfigSupport.h"

#include "cli/ProgramFolder.h"
#include "cli/json/ProfileJson.h"
#include "device/DeviceBridge.h"
#include "keys/EnglishKeyNames.h"
#include "keys/KeyMapSend.h"
#include "macros/MacroBlock.h"
#include "macros/MacroList.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <ostream>

namespace tavrix::cli {

namespace {

// A key belongs in this table even when the language file has it, because CliTexts::text looks
// here first to decide whether a key is a message at all.
struct MessageText {
    std::string_view key;
    std::string_view text;
};

// The English wording of the language file, for the messages the configuration verbs can meet;
// used when the file itself is missing.
constexpr MessageText kMessages[] = {
    {"MACRO_NEW_PREFIX", "Macro"},
    {"MACRO_DEFAULT_NAME", "Unnamed macro"},
    {"EXTRA_MACRO_TOO_LONG",
     "The macros do not fit in the keyboard's memory. Shorten or delete some macros, then apply "
     "again. Nothing was sent to the keyboard."},
    {"EXTRA_PROFILE_SPACE_TIGHT",
     "The keyboard's macro memory is almost full, so the macro names were not stored on the "
     "keyboard. The macros work normally and their names are kept on this computer."},
    {"PROFILE_FORMAT_ERROR", "The file %s is not a valid backup file, or it is damaged."},
    {"MAIN_PROMPT_INPORT",
     "The configuration could not be restored from this file. The keyboard has not been "
     "changed."},
};

// The words must stay lower case: parseAction lowers what the user typed before comparing, so an
// entry with a capital could not be matched.
struct MouseWord {
    std::string_view word;
    KeyCode code;
};
constexpr MouseWord kMouseWords[] = {
    {"left", keycode::kMouseLeft},       {"right", keycode::kMouseRight},
    {"middle", keycode::kMouseMiddle},   {"wheel-up", keycode::kWheelUp},
    {"wheel-down", keycode::kWheelDown},
};

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for bytes above 127.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Accepts plain decimal digits from 0 to max and nothing else. With max 2, "2" gives 2, while "3"
// is over the limit, "2x" stops before the end of the text, and "-1", "+1" and " 1" fail at their
// first character. A number too large for unsigned comes back as an error from from_chars, so it
// cannot wrap into range.
std::optional<unsigned> parseNumber(std::string_view text, unsigned max) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

} // namespace

// The command line reads the English file whatever language the windows were set to.
class CliTexts::EnglishOnly final : public LanguageSettings {
public:
    std::optional<std::uint32_t> storedLanguageId() const override { return kLanguageEnglish; }
    // Storing does nothing, so a language chosen through this object is not remembered anywhere.
    void storeLanguageId(std::uint32_t) override {}
    std::uint32_t systemLanguageId() const override { return kLanguageEnglish; }
};

CliTexts::CliTexts() : CliTexts(std::filesystem::path(executableFolder())) {}

// settings_ is built before language_ and, being declared first, destroyed after it, so the
// settings object handed to LanguageTexts outlives it. Keep the two members in that order.
CliTexts::CliTexts(std::filesystem::path folder) : settings_(std::make_unique<EnglishOnly>()) {
    // An empty folder leaves language_ null, and text() then uses the built-in wording.
    if (folder.empty()) return;
    auto language = std::make_unique<LanguageTexts>(std::move(folder), *settings_);
    // With an error_code, is_regular_file reports a failed check as false instead of throwing, so
    // an unreadable folder also ends in the built-in wording.
    std::error_code error;
    const auto file = language->languageFile(supportedLanguageIndex(kLanguageEnglish));
    if (!file.empty() && std::filesystem::is_regular_file(file, error))
        language_ = std::move(language);
}

// Defined here because destroying settings_ needs the complete EnglishOnly type, which the header
// only declares.
CliTexts::~CliTexts() = default;

// Keys listed in kMessages are answered from the language file when it is loaded, else from the
// table. Other keys go to the English key names without consulting the file, so a new message
// needs a row in kMessages before its file wording can be used.
std::string CliTexts::text(std::string_view key) const {
    for (const MessageText& message : kMessages)
        if (message.key == key)
            return language_ ? language_->textOf(key, supportedLanguageIndex(kLanguageEnglish))
                             : std::string(message.text);
    return EnglishKeyNameLookup().text(key);
}

// The usage line is left out when the verb is not found by that name; the exit code stays the
// same.
int usageError(VerbContext& context, std::string_view verb, std::string_view message) {
    context.err << "tavrixctl: " << message << "\n";
    if (const VerbInfo* info = findVerb(verb)) context.err << "usage: " << info->usage << "\n";
    return kExitUsage;
}

// An empty input means that no FILE has been seen yet, so the caller must pass input in empty. For
// "a.bin -o b.json", a.bin becomes the input, then -o takes b.json and steps past it so that it is
// not read as a second FILE. When -o is repeated, the last one wins.
int parseFileArguments(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::string& input,
                       std::string& output) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 == args.size()) return usageError(context, verb, "-o needs a file");
            output = args[++i];
        } else if (input.empty()) {
            input = args[i];
        } else {
            return usageError(context, verb, "unexpected argument '" + args[i] + "'");
        }
    }
    return kExitOk;
}

// The kLimit of 2^32 bytes and the "4 GiB" in the TooLarge message state the same bound and must
// change together.
int readInputFile(VerbContext& context, const std::string& path, std::vector<std::uint8_t>& bytes) {
    // Larger than any profile file can be (the header counts in 32 bits).
    constexpr std::uintmax_t kLimit = std::uintmax_t{1} << 32;
    switch (readFileBytes(path, bytes, kLimit)) {
    case ReadResult::Ok:
        return kExitOk;
    case ReadResult::Missing:
        context.err << "tavrixctl: cannot open " << path << ": no such file\n";
        return kExitUsage;
    case ReadResult::CannotOpen:
        context.err << "tavrixctl: cannot open " << path << "\n";
        return kExitUsage;
    case ReadResult::TooLarge:
        context.err << "tavrixctl: " << path << ": 4 GiB or larger\n";
        return kExitFailure;
    case ReadResult::NoMemory:
        context.err << "tavrixctl: " << path << ": not enough memory to read it\n";
        return kExitFailure;
    }
    // Reached only if readFileBytes returns a value outside the cases above.
    return kExitFailure;
}

// The session is filled step by step, so after a failure it may hold a bridge but no information
// or defaults. Use it only when the result is kExitOk.
int openKeyboard(VerbContext& context, KeyboardSession& session) {
    int exitCode = kExitOk;
    session.bridge = context.bridge(exitCode);
    // context.bridge puts the reason into exitCode when it returns null, so that code is passed on
    // as it is.
    if (!session.bridge) return exitCode;
    int result = device::kResultSuccess;
    const std::optional<KeyboardInfo> info = readKeyboardInfo(*session.bridge, &result);
    if (!info) return context.transactionFailed("reading the information block", result);
    session.info = *info;
    std::array<std::uint8_t, kKeyMapBlockBytes> matrix{};
    result = session.bridge->readDefaultMatrix(matrix);
    if (result != device::kResultSuccess)
        return context.transactionFailed("reading the factory key map", result);
    session.defaults = readKeyMapBlock(matrix);
    return kExitOk;
}

// A profile the user gave is kept without a range check here; parseProfileNumber is what limits
// it. A negative activeProfile is how the information block says there is none.
int resolveProfile(VerbContext& context, const KeyboardSession& session,
                   std::optional<int>& profile) {
    if (profile) return kExitOk;
    if (session.info.activeProfile < 0) {
        context.err << "tavrixctl: the keyboard reports no active profile; give --profile N\n";
        return kExitFailure;
    }
    profile = session.info.activeProfile;
    return kExitOk;
}

// Needs a session that openKeyboard has filled, since the bridge is used without a check. The
// caller's map is assigned only after a successful read.
int readKeyMap(VerbContext& context, KeyboardSession& session, int profile, KeyMapBlock& map) {
    std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
    const int result = session.bridge->readKeyMap(bytes, profile);
    if (result != device::kResultSuccess)
        return context.transactionFailed(
            "reading the key map of profile " + std::to_string(profile), result);
    map = readKeyMapBlock(bytes);
    return kExitOk;
}

int readMacros(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
               std::vector<MacroRecord>& macros) {
    MacroBlockReadFailure failure;
    const std::optional<MacroBlockRead> read = readMacroBlock(*session.bridge, &failure);
    if (!read) {
        // Two kinds of failure arrive here. A result code other than success means that the
        // transfer itself failed; with a success code the bytes arrived but the block's length was
        // refused, so the length is printed instead.
        if (failure.result != device::kResultSuccess)
            return context.transactionFailed("reading the macro memory", failure.result);
        context.err << "tavrixctl: the keyboard's macro memory is damaged (length "
                    << failure.length << ")\n";
        return kExitFailure;
    }
    auto parsed = parseMacroBlock(read->block, texts);
    if (!parsed) {
        context.err << "tavrixctl: the keyboard's macro memory is damaged and cannot be read\n";
        return kExitFailure;
    }
    // The caller's list is replaced only now, so it keeps its old content when any step above
    // fails.
    macros = std::move(*parsed);
    return kExitOk;
}

int readKeyboardContent(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
                        ProfileContent& content) {
    // Starts from an empty content and a default header, so nothing left from an earlier use
    // survives. A failure in a later profile or in the macros leaves the content partly filled,
    // and it must not be used then.
    content = ProfileContent();
    content.header = defaultHeaderBlock();
    for (int p = 0; p < kOnBoardProfiles; ++p) {
        KeyMapBlock map{};
        if (const int code = readKeyMap(context, session, p, map); code != kExitOk) return code;
        // The factory map is the reference for decoding, which is why session.defaults has to be
        // read first.
        decodeKeyMap(content.header.tables[static_cast<std::size_t>(p)], map, session.defaults);
    }
    return readMacros(context, session, texts, content.macros);
}

// The session's own information is left alone: the chosen profile is written into a copy, so later
// calls still see the profile that the keyboard reported as active.
int sendStore(VerbContext& context, KeyboardSession& session, ProfileStore& store,
              std::optional<int> onlyProfile, const TextLookup& texts) {
    // The single profile goes where the send of the active profile would go, so a change to
    // another profile rewrites only that profile's map and leaves the other two as the keyboard
    // has them. A command line reports the failing result code, where the window only needs
    // to know the send failed.
    KeyboardInfo info = session.info;
    if (onlyProfile) info.activeProfile = *onlyProfile;
    // Starts as success so that the two bad outcomes can be told apart afterwards: a changed code
    // means that a write failed, an unchanged one that the send ended without a failed write.
    int failure = device::kResultSuccess;
    if (sendToKeyboard(store, !onlyProfile, *session.bridge, info, session.defaults,
                       context.prompts, texts, &failure) == 1)
        return kExitOk;
    if (failure != device::kResultSuccess)
        return context.transactionFailed("sending the configuration", failure);
    context.err << "tavrixctl: nothing was sent to the keyboard\n";
    return kExitFailure;
}

// The limit is the last profile index, one less than the number of on-board profiles.
std::optional<int> parseProfileNumber(std::string_view text) {
    const auto number = parseNumber(text, kOnBoardProfiles - 1);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

std::string describeAssignment(const KeyAssignment& record, KeyRow row,
                               const std::vector<MacroRecord>& macros) {
    (void)row;
    switch (record.kind) {
    case AssignmentKind::Default:
        return "default";
    case AssignmentKind::Disabled:
        return "disabled";
    // Mouse functions are stored as single keys too, so they are looked for first; otherwise they
    // would be printed with "key:". A code without a name, or a value above 0xFFFF, is printed as
    // a number: 65536 gives "key:65536".
    case AssignmentKind::SingleKey: {
        for (const MouseWord& mouse : kMouseWords)
            if (record.value == mouse.code) return "mouse:" + std::string(mouse.word);
        const std::string name =
            record.value <= 0xFFFF ? portableKeyName(static_cast<KeyCode>(record.value)) : "";
        return "key:" + (name.empty() ? std::to_string(record.value) : name);
    }
    case AssignmentKind::PlayMacro: {
        // The record refers to its macro by id, not by position, so the list must come from the
        // same source as the record. An id that is not in the list, say 7, gives "macro:#7".
        auto it = std::find_if(macros.begin(), macros.end(),
                               [&](const MacroRecord& m) { return m.id == record.value; });
        if (it == macros.end()) return "macro:#" + std::to_string(record.value);
        // The keyboard keeps the play count with the macro; a record read back has tag 0.
        const unsigned count = record.tag != 0 ? record.tag : it->cycles;
        return "macro:" + utf8FromUtf16(macroName(*it)) + "*" + std::to_string(count);
    }
    case AssignmentKind::StopMacro:
        return "stop-macro";
    case AssignmentKind::Media: {
        const std::string_view name = englishMediaName(record.value);
        return "media:" + (name.empty() ? std::to_string(record.value) : std::string(name));
    }
    case AssignmentKind::FunctionKey:
        return "function:" + std::to_string(record.value);
    case AssignmentKind::LaunchProgram:
        return "launch-program";
    case AssignmentKind::TextBlock:
        return "text-block";
    }
    // Kinds without a case above end here, printed by their number.
    return "kind:" + std::to_string(static_cast<unsigned>(record.kind));
}

// The caller reads error and usage only when nothing is returned; error is not cleared on success.
std::optional<ParsedAction> parseAction(std::string_view action, KeyRow row,
                                        const std::vector<MacroRecord>& macros, std::string& error,
                                        bool& usage) {
    usage = false;
    ParsedAction parsed;
    KeyAssignment& record = parsed.record;
    // The tag that belongs to the row is set first and stays for all actions except macro, which
    // replaces it with the play count.
    record.tag = macroKeyTag(row);
    // The split is at the first colon, so "macro:a:b" gives the word "macro" and the argument
    // "a:b". Only the word is lowered here; each branch decides how strictly it compares its
    // argument. "key:" counts as having an argument, an empty one, and so differs from "key".
    const auto colon = action.find(':');
    const std::string word = lowered(action.substr(0, colon));
    const std::string_view argument =
        colon == std::string_view::npos ? std::string_view() : action.substr(colon + 1);
    const bool hasArgument = colon != std::string_view::npos;

    auto wrong = [&](std::string message) -> std::optional<ParsedAction> {
        error = std::move(message);
        usage = true;
        return std::nullopt;
    };
    auto unknown = [&](std::string message) -> std::optional<ParsedAction> {
        error = std::move(message);
        return std::nullopt;
    };

    if (!hasArgument) {
        if (word == "default") return parsed;
        if (word == "disabled" || word == "disable") {
            record.kind = AssignmentKind::Disabled;
            return parsed;
        }
        if (word == "stop-macro") {
            record.kind = AssignmentKind::StopMacro;
            return parsed;
        }
        return wrong("unknown action '" + std::string(action) +
                     "' (default, disable, key:NAME, mouse:BUTTON, media:NAME, function:N, "
                     "macro:NAME[*COUNT], stop-macro)");
    }
    if (word == "key") {
        const auto code = keyCodeFromEnglishName(argument);
        if (!code) return unknown(unknownKeyNameMessage(argument));
        // Codes from kMacroKeySlotFirstCode upward have names but are refused, and as a usage
        // error, unlike a name that is not known.
        if (*code >= kMacroKeySlotFirstCode)
            return wrong("'" + std::string(argument) + "' is a macro key and cannot be sent");
        record.kind = AssignmentKind::SingleKey;
        record.value = *code;
        // A key given its own function keeps its default.
        if (keyRowFromCode(*code) == row) record = KeyAssignment{{}, macroKeyTag(row)};
        return parsed;
    }
    if (word == "mouse") {
        const std::string wanted = lowered(argument);
        for (const MouseWord& mouse : kMouseWords)
            if (mouse.word == wanted) {
                record.kind = AssignmentKind::SingleKey;
                record.value = mouse.code;
                return parsed;
            }
        return wrong("unknown mouse function '" + std::string(argument) +
                     "' (left, right, middle, wheel-up, wheel-down)");
    }
    if (word == "media") {
        const auto index = mediaIndexFromEnglishName(argument);
        if (!index) return unknown(unknownMediaNameMessage(argument));
        record.kind = AssignmentKind::Media;
        record.value = static_cast<std::uint32_t>(*index);
        return parsed;
    }
    if (word == "function") {
        const auto number = parseNumber(argument, kFunctionKeyCount - 1);
        if (!number)
            return wrong("function takes a number from 0 to " +
                         std::to_string(kFunctionKeyCount - 1));
        record.kind = AssignmentKind::FunctionKey;
        record.value = *number;
        return parsed;
    }
    if (word == "macro") {
        std::string_view name = argument;
        // The split is at the last star, so a name may contain stars if a count follows: "a*b*2"
        // is the macro "a*b" played 2 times, while "a*b" alone is refused because "b" is not a
        // count.
        if (const auto star = argument.rfind('*'); star != std::string_view::npos) {
            const auto count = parseNumber(argument.substr(star + 1), kMaxPlayCount);
            if (!count || *count == 0)
                return wrong("the play count after '*' is a number from 1 to " +
                             std::to_string(kMaxPlayCount));
            parsed.playCount = *count;
            name = argument.substr(0, star);
        }
        std::vector<std::string> names;
        std::optional<std::size_t> exact;
        std::vector<std::size_t> folded;
        // An exact match wins, and among equal names the first in the list. Without one, a match
        // that ignores case is taken only if it is the only one: with macros "Run" and "RUN",
        // typing "run" is reported as unknown rather than picking either.
        for (std::size_t i = 0; i < macros.size(); ++i) {
            names.push_back(utf8FromUtf16(macroName(macros[i])));
            if (names.back() == name && !exact) exact = i;
            if (lowered(names.back()) == lowered(name)) folded.push_back(i);
        }
        if (!exact && folded.size() == 1) exact = folded.front();
        if (!exact) {
            std::string message = "unknown macro '" + std::string(name) + "'";
            const auto close = closeMatches(name, names);
            if (macros.empty())
                message += "; the keyboard holds no macros";
            else if (close.empty())
                message += "; no close match (tavrixctl macros lists them)";
            else {
                message += "; close matches: ";
                for (std::size_t i = 0; i < close.size(); ++i)
                    message += (i ? ", " : "") + close[i];
            }
            return unknown(std::move(message));
        }
        const MacroRecord& macro = macros[*exact];
        record.kind = AssignmentKind::PlayMacro;
        record.value = macro.id;
        const unsigned count = parsed.playCount != 0 ? parsed.playCount : macro.cycles;
        // The clamp keeps the tag at 1 or more, because describeAssignment reads a tag of 0 as
        // "use the macro's own count". A macro with 0 cycles and no typed count gets tag 1;
        // parsed.playCount stays 0 to show that no count was typed.
        record.tag = static_cast<std::uint16_t>(std::clamp<unsigned>(count, 1, kMaxPlayCount));
        // This is an index into the caller's list, valid only until that list is reordered or
        // shortened.
        parsed.macroIndex = *exact;
        return parsed;
    }
    // Also reached when a word that takes no argument is given one, as in "default:x".
    return wrong("unknown action '" + std::string(action) +
                 "' (default, disable, key:NAME, mouse:BUTTON, media:NAME, function:N, "
                 "macro:NAME[*COUNT], stop-macro)");
}

bool keyIsOnMap(const DefaultMatrix& defaults, KeyRow row) {
    return std::any_of(defaults.begin(), defaults.end(), [&](const KeyMapEntry& entry) {
        const KeyCode code = entryKeyCode(entry);
        // Entries with code 0 are skipped before the row is worked out, so they cannot count as a
        // match for any row.
        return code != 0 && keyRowFromCode(code) == row;
    });
}

} // namespace tavrix::cli
