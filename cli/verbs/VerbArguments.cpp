#include "cli/verbs/VerbArguments.h"

#include "base/AtomicFile.h"
#include "keys/KeyMap.h"

#include <charconv>
#include <ostream>

namespace tavrix::cli {

std::optional<unsigned> parseNumber(std::string_view text, unsigned max) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> parseProfileNumber(std::string_view text) {
    const auto number = parseNumber(text, kOnBoardProfiles - 1);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

int usageError(VerbContext& context, std::string_view verb, std::string_view message) {
    context.err << "tavrixctl: " << message << "\n";
    if (const VerbInfo* info = findVerb(verb)) context.err << "usage: " << info->usage << "\n";
    return kExitUsage;
}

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
    return kExitFailure;
}

} // namespace tavrix::cli
