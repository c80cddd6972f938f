// The single-instance lock "WR52T08C": an exclusive flock on a lock file in the user's runtime
// folder. The kernel drops the lock when the holder ends, even after a crash, so a stale lock
// file never keeps the program from starting.
#pragma once

#include <QString>

namespace tavrix::platform {

inline constexpr const char* kSingleInstanceName = "WR52T08C";

// The per-user folder for the lock and the instance channel: $XDG_RUNTIME_DIR when it is set
// and a folder, else /tmp/tavrix-<uid>, created 0700 and refused (empty result) when it exists
// but is not a folder of ours that only we can reach.
QString runtimeFolder();

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,    // this process holds the lock now
        HeldByOther, // another process (or another lock object) holds it
        Unavailable, // no lock could be made (folder or file not usable)
    };

    // `folder` empty: runtimeFolder().
    explicit SingleInstanceLock(QString name = QString::fromLatin1(kSingleInstanceName),
                                QString folder = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    Result tryLock();
    bool isHeld() const { return fd_ >= 0; }
    void release();

    QString lockFilePath() const { return path_; }
    QString folder() const { return folder_; }

private:
    QString folder_;
    QString path_;
    int fd_ = -1;
};

} // namespace tavrix::platform
