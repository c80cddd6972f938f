/*
 * Resolves text keys to English for the command line. A key listed in kMessages is answered from
 * the English language file when the constructor found one, and otherwise from the wording built
 * in here; a key outside that table goes to EnglishKeyNameLookup. The file's presence is tested
 * once, at construction, and language_ being set or null records the outcome for later calls of
 * text().
 */
#include "cli/CliTexts.h"

#include "keys/EnglishKeyNames.h"
#include "platform/ProgramFolder.h"

namespace tavrix::cli {

namespace {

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
    {"EXTRA_USERMODE_TEMPLATE_MISSING",
     "The default user lighting modes could not be copied (%s). The user modes of this profile "
     "keep what they had, or start with every key red."},
    {"PROFILE_FORMAT_ERROR", "The file %s is not a valid backup file, or it is damaged."},
    {"MAIN_PROMPT_INPORT",
     "The configuration could not be restored from this file. The keyboard has not been "
     "changed."},
};

} // namespace

// The command line reads the English file whatever language the windows were set to.
class CliTexts::EnglishOnly final : public LanguageSettings {
public:
    std::optional<std::uint32_t> storedLanguageId() const override { return kLanguageEnglish; }
    // Drops the value, so nothing done with these texts changes a stored language choice.
    void storeLanguageId(std::uint32_t) override {}
    std::uint32_t systemLanguageId() const override { return kLanguageEnglish; }
};

CliTexts::CliTexts() : CliTexts(std::filesystem::path(platform::executableFolder())) {}

CliTexts::CliTexts(std::filesystem::path folder) : settings_(std::make_unique<EnglishOnly>()) {
    if (folder.empty()) return;
    // settings_ is already built when LanguageTexts receives it and, as the earlier member, is
    // destroyed after it.
    auto language = std::make_unique<LanguageTexts>(std::move(folder), *settings_);
    std::error_code error;
    const auto file = language->languageFile(supportedLanguageIndex(kLanguageEnglish));
    if (!file.empty() && std::filesystem::is_regular_file(file, error))
        language_ = std::move(language);
}

// Defined here because destroying settings_ needs the complete EnglishOnly, which the header only
// declares.
CliTexts::~CliTexts() = default;

// kMessages decides the route: a message key missing from that table is not looked for in the
// language file, so a new message needs a row there.
std::string CliTexts::text(std::string_view key) const {
    for (const MessageText& message : kMessages)
        if (message.key == key)
            return language_ ? language_->textOf(key, supportedLanguageIndex(kLanguageEnglish))
                             : std::string(message.text);
    return EnglishKeyNameLookup().text(key);
}

} // namespace tavrix::cli
