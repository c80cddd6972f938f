#include "platform/SingleInstanceLock.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

RuntimeFolder refuse(const QString& why) {
    return {{},
            why + QStringLiteral("; remove it, or set XDG_RUNTIME_DIR to a folder of your own")};
}

// $XDG_RUNTIME_DIR as the session manager made it: the user's and writable by nobody else.
// Anything less is passed over for the folder in /tmp, which is checked strictly.
QString sessionRuntimeFolder(const QByteArray& xdg) {
    if (xdg.isEmpty() || !xdg.startsWith('/')) return {};
    struct stat st {};
    if (::stat(xdg.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qCDebug(lcPlatform) << "XDG_RUNTIME_DIR" << xdg << "is not a folder of this user's";
        return {};
    }
    return QFile::decodeName(xdg);
}

} // namespace

RuntimeFolder privateFolder(const QString& path, uid_t uid) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0) {
        // A umask may have taken bits from the owner; nobody else can reach the new folder
        // (the sticky /tmp keeps it ours), so the mode can be set without a race.
        ::chmod(name.constData(), 0700);
    } else if (errno != EEXIST) {
        return refuse(QStringLiteral("cannot create %1: %2").arg(path, systemError(errno)));
    }
    // lstat, not stat: a link planted at the name must not lead the lock elsewhere.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return refuse(QStringLiteral("cannot examine %1: %2").arg(path, systemError(errno)));
    if (S_ISLNK(st.st_mode))
        return refuse(QStringLiteral("%1 is a symbolic link, not a folder").arg(path));
    if (!S_ISDIR(st.st_mode)) return refuse(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != uid)
        return refuse(
            QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(st.st_uid));
    if ((st.st_mode & 077) != 0)
        return refuse(QStringLiteral("%1 is open to other users (mode %2, 0700 expected)")
                          .arg(path)
                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return {path, {}};
}

RuntimeFolder findRuntimeFolder(const QByteArray& xdgRuntimeDir, const QString& fallback) {
    if (QString session = sessionRuntimeFolder(xdgRuntimeDir); !session.isEmpty())
        return {session, {}};
    return privateFolder(fallback, ::getuid());
}

RuntimeFolder findRuntimeFolder() {
    return findRuntimeFolder(qgetenv("XDG_RUNTIME_DIR"),
                             QStringLiteral("/tmp/tavrix-%1").arg(::getuid()));
}

QString runtimeFolder() {
    return findRuntimeFolder().path;
}

SingleInstanceLock::SingleInstanceLock(QString name, QString folder) {
    if (folder.isEmpty()) {
        RuntimeFolder found = findRuntimeFolder();
        folder_ = std::move(found.path);
        problem_ = std::move(found.problem);
    } else {
        folder_ = std::move(folder);
    }
    if (!folder_.isEmpty()) path_ = QDir(folder_).filePath(name);
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

SingleInstanceLock::Result SingleInstanceLock::tryLock() {
    if (fd_ >= 0) return Result::Acquired;
    if (path_.isEmpty()) return Result::Unavailable; // problem_ says why the folder was refused
    const QByteArray file = QFile::encodeName(path_);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem_ =
            QStringLiteral("cannot open the lock file %1: %2").arg(path_, systemError(errno));
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Result::HeldByOther;
        problem_ = QStringLiteral("cannot lock %1: %2").arg(path_, systemError(error));
        return Result::Unavailable;
    }
    problem_.clear();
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
