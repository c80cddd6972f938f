// Where the running program lives: its device library, the virtual keyboard program and the
// language files are found beside it.
#pragma once

#include <string>

namespace tavrix::platform {

// The folder of the running executable, from /proc/self/exe; empty when unknown.
std::string executableFolder();

} // namespace tavrix::platform
