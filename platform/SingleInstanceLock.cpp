#include "platform/SingleInstanceLock.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

bool isPrivateFolder(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

} // namespace

QString runtimeFolder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && xdg.startsWith('/')) {
        struct stat st {};
        if (::stat(xdg.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            return QFile::decodeName(xdg);
    }
    const QByteArray fallback = "/tmp/tavrix-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else may have made the folder first (or a link in its place): use it only when
    // it is ours and private, so no other user can see or take the lock and the channel.
    if (!isPrivateFolder(fallback)) {
        qCDebug(lcPlatform) << "runtime folder" << fallback << "is not a private folder of ours";
        return {};
    }
    return QFile::decodeName(fallback);
}

SingleInstanceLock::SingleInstanceLock(QString name, QString folder)
    : folder_(folder.isEmpty() ? runtimeFolder() : std::move(folder)) {
    if (!folder_.isEmpty()) path_ = QDir(folder_).filePath(name);
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

SingleInstanceLock::Result SingleInstanceLock::tryLock() {
    if (fd_ >= 0) return Result::Acquired;
    if (path_.isEmpty()) return Result::Unavailable;
    const QByteArray file = QFile::encodeName(path_);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldByOther : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Acquired;
}

void SingleInstanceLock::release() {
    if (fd_ < 0) return;
    // The file stays: removing it would let a starting copy lock a new file while a third
    // still waits on the old one.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace tavrix::platform
