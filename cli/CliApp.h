// The whole of tavrixctl minus main(): global options, help, dispatch to a verb.
#pragma once

#include "cli/Verb.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tavrix::cli {

// `args` are the words after the program name. Global options (--simulate, --yes, --json,
// --help, --version) may stand before or after the verb; "--" ends them.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           DeviceAccess& device);

} // namespace tavrix::cli
