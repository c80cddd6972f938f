// What the verbs share in reading their arguments: the usage error, the FILE [-o OUT] of the
// file-converting verbs, numbers and profile numbers, and reading a whole input file.
#pragma once

#include "cli/Verb.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

// Reads a whole input file (opened for reading only). kExitOk, or after the message kExitUsage
// when the file is missing or cannot be opened, kExitFailure when it is too large or memory is
// short.
int readInputFile(VerbContext& context, const std::string& path, std::vector<std::uint8_t>& bytes);

// An output path the person named: "-" is standard output, a new name or a regular file is
// written atomically; anything else that exists there (a symbolic link, a device node, a named
// pipe, a folder) is refused and left alone. True when `path` may be written; otherwise the
// message is printed.
bool checkOutputPath(VerbContext& context, const std::string& path);

// Writes `bytes` to the output path (see checkOutputPath). kExitOk, or kExitFailure after the
// message.
int writeOutputFile(VerbContext& context, const std::string& path,
                    std::span<const std::uint8_t> bytes);

// Prints "tavrixctl: <message>\nusage: <usage of verb>" and returns kExitUsage.
int usageError(VerbContext& context, std::string_view verb, std::string_view message);

// The arguments "FILE [-o|--output OUT]" of the file-converting verbs. kExitOk, or the usage
// error of `verb` for a "-o" without a file or a second FILE. Either may be left empty.
int parseFileArguments(VerbContext& context, std::string_view verb,
                       const std::vector<std::string>& args, std::string& input,
                       std::string& output);

// A profile number from --profile: 0..2, else nothing.
std::optional<int> parseProfileNumber(std::string_view text);

// A decimal number from 0 to `max` and nothing else; nothing otherwise.
std::optional<unsigned> parseNumber(std::string_view text, unsigned max);

} // namespace tavrix::cli
