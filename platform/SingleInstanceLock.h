// The single-instance lock "WR52T08C": an exclusive flock on a lock file in the user's runtime
// folder. The kernel drops the lock when the holder ends, even after a crash, so a stale lock
// file never keeps the program from starting.
#pragma once

#include <QString>
#include <sys/types.h>

namespace tavrix::platform {

inline constexpr const char* kSingleInstanceName = "WR52T08C";

// A folder for the lock and the instance channel, or the reason there is none.
struct RuntimeFolder {
    QString path;    // empty when there is no usable folder
    QString problem; // what is wrong with it, for the person (empty when `path` is set)
    explicit operator bool() const { return !path.isEmpty(); }
};

// The per-user folder for the lock and the instance channel: $XDG_RUNTIME_DIR when it is set
// and a folder of the user's that nobody else may write to, else /tmp/tavrix-<uid> through
// privateFolder(). A folder in /tmp is a name anyone can take first, so whoever made it, what
// it is and who may enter it are checked before the lock goes into it.
RuntimeFolder findRuntimeFolder();
// The same for a given value of XDG_RUNTIME_DIR (empty: unset) and fallback folder.
RuntimeFolder findRuntimeFolder(const QByteArray& xdgRuntimeDir, const QString& fallback);
// findRuntimeFolder().path.
QString runtimeFolder();
// `path` as a folder only `uid` can reach: created with mode 0700 when it is missing; refused
// when something else is there (a link, even to a good folder, a file), when another user owns
// it, or when its mode lets anyone else in. Never repaired: a folder someone else prepared may
// already hold their socket or lock, and a chmod would only hide that.
RuntimeFolder privateFolder(const QString& path, uid_t uid);

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,    // this process holds the lock now
        HeldByOther, // another process (or another lock object) holds it
        Unavailable, // no lock could be made (folder or file not usable): see problem()
    };

    // `folder` empty: findRuntimeFolder().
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
    // Why the last tryLock() answered Unavailable, in words for the person.
    QString problem() const { return problem_; }

private:
    QString folder_;
    QString path_;
    QString problem_;
    int fd_ = -1;
};

} // namespace tavrix::platform
