// What the lighting verbs (profile, lighting, rate) share: the keyboard with its information
// block and lighting model, the profile they address, and the English mode names.
#pragma once

#include "cli/Verb.h"
#include "lighting/InfoBlockAccess.h"
#include "lighting/LightingModel.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {
class LanguageTexts;
}

namespace tavrix::cli {

// Mode display names from the English language file beside the program (or in `folder`):
// section "MODE", key = the number; "#Error" when the file or the key is missing, as the
// windows show it.
class ModeNames {
public:
    ModeNames();
    explicit ModeNames(std::filesystem::path folder);
    ~ModeNames();
    ModeNames(const ModeNames&) = delete;
    ModeNames& operator=(const ModeNames&) = delete;

    std::string name(int mode) const;

private:
    class EnglishOnly;
    std::unique_ptr<EnglishOnly> settings_;
    std::unique_ptr<LanguageTexts> texts_;
};

// The keyboard as the lighting verbs use it.
struct LightingSession {
    device::DeviceBridge* bridge = nullptr;
    std::unique_ptr<lighting::InfoBlockAccess> info;
    std::unique_ptr<lighting::LightingModel> model;
    int profile = -1; // the profile shown and written
};

// Brings the keyboard up and picks the profile: `profile` when given, else the keyboard's
// active one (read from the information block). kExitOk, or the exit code after the message.
int openLighting(VerbContext& context, std::optional<int> profile, LightingSession& session);

// Runs the read-all of the lighting for the session's profile; kExitOk or, after the message,
// the exit code of the failing read.
int readLighting(VerbContext& context, LightingSession& session);

// "--profile N" at args[i]: consumes it into `profile` and returns true; on a bad number
// `usage` receives the usage error's exit code.
bool takeProfileOption(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::size_t& i,
                       std::optional<int>& profile, int& usage);

// The words of the command line for directions and the four fixed colours.
std::string_view directionWord(bool first);
std::string_view fixedColourWord(int index);
std::optional<int> fixedColourFromWord(std::string_view word);

} // namespace tavrix::cli
