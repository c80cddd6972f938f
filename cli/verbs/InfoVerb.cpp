// tavrixctl info: the keyboard's information block, read with command 3.
#include "cli/verbs/Verbs.h"
#include "device/DeviceConstants.h"

#include <array>
#include <nlohmann/json.hpp>
#include <ostream>

namespace tavrix::cli {

namespace {

// Fields of the information block that this verb shows.
constexpr std::size_t kActiveProfileByte = 10;
// Holds a count of kMacroCapacityUnit blocks, not a count of bytes.
constexpr std::size_t kMacroCapacityByte = 11;
// The mode list has no length field here: it runs from this byte to the end of the block.
constexpr std::size_t kModeListStart = 12;
// A capacity byte of 16 is shown as 2048 bytes; the largest byte value, 255, gives 32640, which
// fits an int easily.
constexpr int kMacroCapacityUnit = 128;

class InfoVerb final : public Verb {
public:
    int run(VerbContext& context, const std::vector<std::string>& args) override {
        // Arguments are refused before the bridge is asked for, so a mistyped command never
        // reaches the keyboard.
        if (!args.empty()) {
            context.err << "tavrixctl: info takes no arguments\nusage: " << findVerb("info")->usage
                        << "\n";
            return kExitUsage;
        }
        int exitCode = kExitOk;
        // A null bridge means the keyboard could not be brought up; exitCode then carries the code
        // to hand back.
        device::DeviceBridge* bridge = context.bridge(exitCode);
        if (!bridge) return exitCode;

        std::array<std::uint8_t, device::kInfoBlockSize> block{};
        const int result = bridge->readInfoBlock(block);
        if (result != device::kResultSuccess)
            return context.transactionFailed("reading the information block", result);

        const int activeProfile = block[kActiveProfileByte];
        const int macroCapacity = block[kMacroCapacityByte] * kMacroCapacityUnit;
        // An empty slot (0) is skipped; it does not end the list.
        std::vector<int> modes;
        // Bytes 4, 0, 7 give the modes 4 and 7. They are kept as int, so the text output below
        // prints numbers and not characters.
        for (std::size_t i = kModeListStart; i < block.size(); ++i)
            if (block[i] != 0) modes.push_back(block[i]);

        if (context.options.json) {
            // Both output forms use the same decoded values, and here macroCapacity is already in
            // bytes, not in units.
            nlohmann::json json = {{"activeProfile", activeProfile},
                                   {"macroCapacity", macroCapacity},
                                   {"modes", modes}};
            context.out << json.dump() << "\n";
        } else {
            context.out << "Active profile: " << activeProfile << "\n"
                        << "Macro capacity: " << macroCapacity << " bytes\n"
                        << "Modes:";
            for (int mode : modes)
                context.out << " " << mode;
            context.out << "\n";
        }
        return kExitOk;
    }
};

} // namespace

std::unique_ptr<Verb> makeInfoVerb() {
    return std::make_unique<InfoVerb>();
}

} // namespace tavrix::cli
