// tavrixctl rate [--profile N] [0..3]: shows the report-rate index kept in a profile's lighting
// record, or sets it (byte 15), as the four report-rate buttons do.
#include "cli/verbs/LightingSupport.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

// Takes the option and the rate in either order, then writes the rate or reads it. Both branches
// leave a value in rate, so the output code can use *rate without asking which one ran.
class RateVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> profile;
        std::optional<int> rate;
        for (std::size_t i = 0; i < args.size(); ++i) {
            int usage = kExitOk;
            // A true result means the argument belonged to --profile; usage then tells whether it
            // was well formed.
            if (takeProfileOption(context, "rate", args, i, profile, usage)) {
                if (usage != kExitOk) return usage;
            } else if (!rate && args[i].size() == 1 && args[i][0] >= '0' &&
                       args[i][0] <= '0' + lighting::kMaxReportRate) {
                // One digit is turned into its value: '2' - '0' is 2. "12" fails the length test,
                // and a second rate fails because the first is already set; both end in the usage
                // error below.
                rate = args[i][0] - '0';
            } else {
                return usageError(context, "rate", "the rate is 0, 1, 2 or 3");
            }
        }
        LightingSession session;
        if (const int code = openLighting(context, profile, session); code != kExitOk) return code;
        if (rate) {
            const auto outcome = session.model->change(lighting::LightingChange::ReportRate,
                                                       static_cast<std::uint32_t>(*rate));
            if (outcome.deviceResult != device::kResultSuccess)
                return context.transactionFailed("writing the report rate", outcome.deviceResult);
        } else {
            // state() is taken from the model, so the record has to be read before reportRate is
            // used.
            if (const int code = readLighting(context, session); code != kExitOk) return code;
            rate = session.model->state().reportRate;
        }
        // The session's profile is printed, not the option, because the option is empty when
        // --profile was not given.
        if (context.options.json)
            context.out << nlohmann::json{{"profile", session.profile}, {"rate", *rate}}.dump()
                        << "\n";
        else
            context.out << "Profile " << session.profile << ": report rate " << *rate << "\n";
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeRateVerb() {
    return std::make_unique<RateVerb>();
}

} // namespace tavrix::cli
