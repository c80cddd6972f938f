// tavrixctl profile [N]: shows the keyboard's active on-board profile, or switches it (the
// information block read, byte 10 changed, written back).
#include "cli/verbs/LightingSupport.h"
#include "cli/verbs/VerbArguments.h"
#include "cli/verbs/Verbs.h"
#include "device/DeviceBridge.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

// With N the profile is switched, without it the information block is only read; both paths leave
// their answer in active, which is then printed once.
class ProfileVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        std::optional<int> wanted;
        if (args.size() > 1) return usageError(context, "profile", "profile takes at most one N");
        if (args.size() == 1) {
            // N is parsed before the bridge is asked for, so a mistyped number ends in a usage
            // error without touching the keyboard.
            wanted = parseProfileNumber(args[0]);
            if (!wanted) return usageError(context, "profile", "N is 0, 1 or 2");
        }
        int exitCode = kExitOk;
        device::DeviceBridge* bridge = context.bridge(exitCode);
        // Without a bridge the run ends with exitCode, the variable handed to bridge() for that
        // purpose.
        if (!bridge) return exitCode;
        lighting::InfoBlockAccess info(*bridge);

        // Any negative value means that the active profile is not known.
        int active = -1;
        if (wanted) {
            const int result = info.setActiveProfile(*wanted);
            if (result != device::kResultSuccess)
                return context.transactionFailed("switching to profile " + std::to_string(*wanted),
                                                 result);
            // After a successful switch the number asked for is reported; the block is not read
            // again here.
            active = *wanted;
        } else {
            lighting::DeviceInfoBlock block;
            const int result = info.readInfoBlock(block);
            if (result != device::kResultSuccess)
                return context.transactionFailed("reading the information block", result);
            active = block.activeProfile();
        }

        if (context.options.json) {
            context.out << nlohmann::json{{"activeProfile", active}}.dump() << "\n";
        } else {
            // The text form turns a negative number into "unknown", while the JSON form above
            // passes it on as it is, for example -1.
            context.out << "Active profile: "
                        << (active >= 0 ? std::to_string(active) : std::string("unknown")) << "\n";
        }
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeProfileVerb() {
    return std::make_unique<ProfileVerb>();
}

} // namespace tavrix::cli
