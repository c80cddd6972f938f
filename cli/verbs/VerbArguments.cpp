/*
 * Turns typed arguments into numbers and file names, and moves whole files in and out for the
 * verbs. Failures in the file functions and in usageError are written to context.err on the spot,
 * so a caller only passes the exit code on. The number parsers print nothing and return an empty
 * optional, leaving the wording to the verb. An output name of "-" means standard output; other
 * names are checked before they are replaced.
 */
#include "cli/verbs/VerbArguments.h"

#include "base/AtomicFile.h"
#include "keys/KeyMap.h"

#include <charconv>
#include <ostream>

namespace tavrix::cli {

std::optional<unsigned> parseNumber(std::string_view text, unsigned max) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "3x" stops early and is refused, as are "-1", "+1" and " 1".
    // A number too big for unsigned sets ec. Leading zeros pass, so "02" is 2.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> parseProfileNumber(std::string_view text) {
    // The limit is the last index, not the count: with three profiles "2" passes and "3" does not.
    const auto number = parseNumber(text, kOnBoardProfiles - 1);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

int usageError(VerbContext& context, std::string_view verb, std::string_view message) {
    context.err << "tavrixctl: " << message << "\n";
    // The usage line is added only if the verb is found in the table; the exit code is the same
    // either way.
    if (const VerbInfo* info = findVerb(verb)) context.err << "usage: " << info->usage << "\n";
    return kExitUsage;
}

// input may still be empty after kExitOk, when no file was named, so a caller that needs one must
// test for it.
int parseFileArguments(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::string& input,
                       std::string& output) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 == args.size()) return usageError(context, verb, "-o needs a file");
            // The index moves past the file name so that the loop does not take it as the input.
            // When -o is repeated the last one counts.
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
    // A link the person named is read through; a pipe or device is refused, never waited on.
    switch (readFileBytes(path, bytes, kLimit, LinkRule::FollowToRegularFile)) {
    case ReadResult::Ok:
        return kExitOk;
    case ReadResult::Missing:
        context.err << "tavrixctl: cannot open " << path << ": no such file\n";
        return kExitUsage;
    case ReadResult::CannotOpen:
        // The kind is looked up only after opening failed, to choose the message; the exit code is
        // the same for both.
        if (const PathKind kind = targetKind(path); !isUsableOwnFile(kind))
            context.err << "tavrixctl: cannot read " << path << ": it is " << pathKindWords(kind)
                        << ", not a regular file\n";
        else
            context.err << "tavrixctl: cannot open " << path << "\n";
        return kExitUsage;
    case ReadResult::TooLarge:
        context.err << "tavrixctl: " << path << ": 4 GiB or larger\n";
        return kExitFailure;
    case ReadResult::NoMemory:
        context.err << "tavrixctl: " << path << ": not enough memory to read it\n";
        return kExitFailure;
    }
    // Reached only if a result outside the cases above is returned; it counts as a failure.
    return kExitFailure;
}

bool checkOutputPath(VerbContext& context, const std::string& path) {
    // Standard output is no path, so nothing is looked up for it.
    if (path == "-") return true;
    const PathKind kind = pathKind(path);
    if (isUsableOwnFile(kind)) return true;
    // Replacing it would destroy what is there (a device node, the file a link points at);
    // writing into it as a stream is not done either, so one rule covers every kind.
    context.err << "tavrixctl: " << path << " is " << pathKindWords(kind)
                << ", not a regular file; it is left alone (name a new or regular file, or - "
                   "for standard output)\n";
    return false;
}

int writeOutputFile(VerbContext& context, const std::string& path,
                    std::span<const std::uint8_t> bytes) {
    if (path == "-") {
        context.out.write(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<std::streamsize>(bytes.size()));
        // The stream may hold the bytes in its buffer, so a full disk can show up only at the
        // flush. Testing the stream before it could report lost output as written.
        context.out.flush();
        if (!context.out) {
            context.err << "tavrixctl: cannot write to standard output\n";
            return kExitFailure;
        }
        return kExitOk;
    }
    // The check prints its own message, so the failure needs no second one here.
    if (!checkOutputPath(context, path)) return kExitFailure;
    if (!writeFileBytesAtomically(path, bytes)) {
        // Checked again: something may have been put at the name meanwhile.
        if (!checkOutputPath(context, path)) return kExitFailure;
        context.err << "tavrixctl: cannot write " << path << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

} // namespace tavrix::cli
