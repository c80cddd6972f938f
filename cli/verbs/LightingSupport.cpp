/*
 * Gives the lighting verbs a common way to reach the keyboard, choose a profile and turn numbers
 * into words. openLighting builds the session and settles the profile, and only then can
 * readLighting load that profile's state into the model. The word helpers serve parsing and
 * printing alike, so what a verb prints for a direction or fixed colour can be typed back.
 */
#include "cli/verbs/LightingSupport.h"

#include "cli/verbs/VerbArguments.h"
#include "device/DeviceBridge.h"
#include "platform/ProgramFolder.h"
#include "ui/LanguageTexts.h"

#include <array>
#include <ostream>

namespace tavrix::cli {

namespace {

// The position in this list is the colour number. The size follows kMaxFixedColour, so a larger
// limit without a new word would leave an empty entry at the end.
constexpr std::array<std::string_view, lighting::kMaxFixedColour + 1> kFixedColourWords = {
    "red", "yellow", "green", "blue"};

} // namespace

// The command line shows the English texts whatever language the windows were set to.
class ModeNames::EnglishOnly final : public LanguageSettings {
public:
    std::optional<std::uint32_t> storedLanguageId() const override { return kLanguageEnglish; }
    // Storing is ignored, so the command line cannot change the language chosen for the windows.
    void storeLanguageId(std::uint32_t) override {}
    std::uint32_t systemLanguageId() const override { return kLanguageEnglish; }
};

ModeNames::ModeNames() : ModeNames(std::filesystem::path(platform::executableFolder())) {}

// settings_ is declared before texts_, so it exists when LanguageTexts receives it and is
// destroyed after it. Keep that order.
ModeNames::ModeNames(std::filesystem::path folder)
    : settings_(std::make_unique<EnglishOnly>()),
      texts_(std::make_unique<LanguageTexts>(std::move(folder), *settings_)) {}

// Defined here because EnglishOnly and LanguageTexts are incomplete in the header, and unique_ptr
// needs the full types to delete them.
ModeNames::~ModeNames() = default;

std::string ModeNames::name(int mode) const {
    return texts_->modeTextOf(mode, supportedLanguageIndex(kLanguageEnglish));
}

int openLighting(VerbContext& context, std::optional<int> profile, LightingSession& session) {
    int exitCode = kExitOk;
    session.bridge = context.bridge(exitCode);
    if (!session.bridge) return exitCode;
    // The model is built from *session.info, so the access object comes first; as the earlier
    // member it also outlives the model.
    session.info = std::make_unique<lighting::InfoBlockAccess>(*session.bridge);
    session.model = std::make_unique<lighting::LightingModel>(*session.bridge, *session.info);
    if (!profile) {
        lighting::DeviceInfoBlock block;
        // The information block is read here only when no profile was given, since only its active
        // profile is needed.
        const int result = session.info->readInfoBlock(block);
        if (result != device::kResultSuccess)
            return context.transactionFailed("reading the information block", result);
        if (block.activeProfile() < 0) {
            context.err << "tavrixctl: the keyboard reports no active profile; give --profile N\n";
            return kExitFailure;
        }
        profile = block.activeProfile();
    }
    session.profile = *profile;
    // Selects the profile the model works on; readLighting and later changes depend on it.
    session.model->setShownProfile(session.profile);
    return kExitOk;
}

int readLighting(VerbContext& context, LightingSession& session) {
    int deviceResult = device::kResultSuccess;
    if (session.model->readLighting(lighting::ReadVariant::Refresh, {}, &deviceResult) == 1)
        return kExitOk;
    return context.transactionFailed("reading the lighting", deviceResult);
}

// `usage` is written only on an error, so the caller sets it to kExitOk first. True means the
// option was recognised, even with a bad number. `i` is left on the number, and the caller's loop
// steps past it.
bool takeProfileOption(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::size_t& i,
                       std::optional<int>& profile, int& usage) {
    if (args[i] != "--profile") return false;
    if (i + 1 == args.size()) {
        usage = usageError(context, verb, "--profile takes 0, 1 or 2");
        return true;
    }
    profile = parseProfileNumber(args[++i]);
    if (!profile) usage = usageError(context, verb, "--profile takes 0, 1 or 2");
    return true;
}

std::string_view directionWord(bool first) {
    return first ? "first" : "second";
}

std::string_view fixedColourWord(int index) {
    // A number outside the list is shown as "red", which keeps the index below within bounds.
    if (index < 0 || index > lighting::kMaxFixedColour) return "red";
    return kFixedColourWords[static_cast<std::size_t>(index)];
}

// The match is exact and case-sensitive: "green" gives 2, "Green" gives nothing.
std::optional<int> fixedColourFromWord(std::string_view word) {
    for (std::size_t i = 0; i < kFixedColourWords.size(); ++i)
        if (kFixedColourWords[i] == word) return static_cast<int>(i);
    return std::nullopt;
}

} // namespace tavrix::cli
