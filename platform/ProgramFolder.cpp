/*
 * Cuts the file name off the target of /proc/self/exe; readlink adds no terminating zero, so the
 * returned length bounds the string.
 */
#include "platform/ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace tavrix::platform {

std::string executableFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace tavrix::platform
