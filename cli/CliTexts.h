// The texts the command line speaks: key and media names and its few messages, in English.
#pragma once

#include "base/TextLookup.h"
#include "ui/LanguageTexts.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

} // namespace tavrix::cli
