// What the configuration verbs (validate, export, import, backup, restore, keys, assign, macros)
// share: the English texts the command line speaks, the keyboard's information block and
// factory key map, reading its key maps and macros with the result code of a failed read, a
// send that keeps the result code of the write that failed, and the ACTION words of `assign`
// that `keys` prints back.
#pragma once

#include "cli/Verb.h"
#include "keys/KeyAssignment.h"
#include "keys/KeyMap.h"
#include "macros/MacroRecord.h"
#include "profiles/ProfileContent.h"
#include "profiles/ProfileTransfer.h"
#include "ui/LanguageTexts.h"
#include "base/TextLookup.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
struct ProfileStore;
}

namespace tavrix::cli {

// Key and media names and the few messages the configuration verbs show, in English; the
// command line names keys in English whatever language the windows use. The messages come from
// the English language file beside the program (or in `folder`), so the command line says what
// the windows say; only when that file is missing does the built-in English wording stand in.
class CliTexts final : public TextLookup {
public:
    CliTexts();
    explicit CliTexts(std::filesystem::path folder);
    ~CliTexts() override;
    CliTexts(const CliTexts&) = delete;
    CliTexts& operator=(const CliTexts&) = delete;

    std::string text(std::string_view key) const override;

private:
    class EnglishOnly;
    std::unique_ptr<EnglishOnly> settings_;
    std::unique_ptr<LanguageTexts> language_; // null when the English file is missing
};

// Factories of the configuration verbs, listed in cli/VerbRegistry.cpp.
std::unique_ptr<Verb> makeValidateVerb();
std::unique_ptr<Verb> makeExportVerb();
std::unique_ptr<Verb> makeImportVerb();
std::unique_ptr<Verb> makeBackupVerb();
std::unique_ptr<Verb> makeRestoreVerb();
std::unique_ptr<Verb> makeKeysVerb();
std::unique_ptr<Verb> makeAssignVerb();
std::unique_ptr<Verb> makeMacrosVerb();

// Reads a whole input file (opened for reading only). kExitOk, or after the message kExitUsage
// when the file is missing or cannot be opened, kExitFailure when it is too large or memory is
// short.
int readInputFile(VerbContext& context, const std::string& path, std::vector<std::uint8_t>& bytes);

// Prints "tavrixctl: <message>\nusage: <usage of verb>" and returns kExitUsage.
int usageError(VerbContext& context, std::string_view verb, std::string_view message);

// The arguments "FILE [-o|--output OUT]" of the file-converting verbs. kExitOk, or the usage
// error of `verb` for a "-o" without a file or a second FILE. Either may be left empty.
int parseFileArguments(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::string& input,
                       std::string& output);

// The keyboard as the configuration verbs need it: the bridge, what the information block
// says and the factory key map.
struct KeyboardSession {
    device::DeviceBridge* bridge = nullptr;
    KeyboardInfo info;
    DefaultMatrix defaults{};
};

// Brings the keyboard up and reads the information block and the factory key map. kExitOk,
// or the exit code after the message has been printed.
int openKeyboard(VerbContext& context, KeyboardSession& session);

// The profile given with --profile, or else the keyboard's active one: kExitOk, or after the
// message kExitFailure when none was given and the keyboard reports no active profile.
int resolveProfile(VerbContext& context, const KeyboardSession& session,
                   std::optional<int>& profile);

// Reads the key map of `profile`; kExitOk or the exit code after the message.
int readKeyMap(VerbContext& context, KeyboardSession& session, int profile, KeyMapBlock& map);

// Reads and decodes the keyboard's macro list; kExitOk or the exit code after the message.
int readMacros(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
               std::vector<MacroRecord>& macros);

// Tables 0..2 decoded from the keyboard's key maps and its macro list, as a dump would give.
int readKeyboardContent(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
                        ProfileContent& content);

// Sends the store's macro list and key maps as sendToKeyboard does, keeping the result code of
// the first write that failed: the key maps of profiles 0..2 (`onlyProfile` empty) or of the one
// profile given. kExitOk when everything was written; otherwise the message is printed and the
// exit code returned (kExitFailure when the macros did not fit and nothing was sent).
int sendStore(VerbContext& context, KeyboardSession& session, ProfileStore& store,
              std::optional<int> onlyProfile, const TextLookup& texts);

// A profile number from --profile: 0..2, else nothing.
std::optional<int> parseProfileNumber(std::string_view text);

// A record in the ACTION words of `assign`: "default", "disabled", "key:Left Ctrl",
// "mouse:left", "media:Mute", "function:3", "macro:Name*2", "stop-macro"; the other kinds as
// "launch-program", "text-block" or "kind:N".
std::string describeAssignment(const KeyAssignment& record, KeyRow row,
                               const std::vector<MacroRecord>& macros);

// Parses an ACTION for the key at `row`. On success fills `record` (a key assigned to itself
// becomes Default) and, for "macro:NAME*COUNT", the position of the macro in `macroIndex` and
// the count in `playCount` (0 when none was given). Otherwise `error` says why and `usage` is
// set when the words themselves were wrong (as opposed to an unknown name).
struct ParsedAction {
    KeyAssignment record;
    std::optional<std::size_t> macroIndex;
    unsigned playCount = 0;
};
std::optional<ParsedAction> parseAction(std::string_view action, KeyRow row,
                                        const std::vector<MacroRecord>& macros, std::string& error,
                                        bool& usage);

// The positions of `defaults` whose key has this row; empty when the key is not on the map.
bool keyIsOnMap(const DefaultMatrix& defaults, KeyRow row);

} // namespace tavrix::cli
