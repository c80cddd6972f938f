// Finding the running copy of the program: another process of the same user whose executable
// has the same file name (letter case ignored).
#pragma once

#include <QString>

namespace tavrix::platform {

struct RunningInstance {
    enum class Result {
        Found,
        NotFound,
        Unreadable, // the process list could not be read at all
    };
    Result result = Result::NotFound;
    qint64 pid = 0;
};

// `procRoot` is the process file system (tests may point elsewhere); the lowest matching pid
// wins. The executable's name comes from /proc/<pid>/exe, or from /proc/<pid>/comm (which the
// kernel cuts to 15 bytes) when the link cannot be read.
RunningInstance findRunningInstance(const QString& executableName,
                                    const QString& procRoot = QStringLiteral("/proc"));

} // namespace tavrix::platform
