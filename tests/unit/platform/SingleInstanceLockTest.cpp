#include "platform/SingleInstanceLock.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix::platform {
namespace {

using Result = SingleInstanceLock::Result;

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
    QTemporaryDir dir;
    SingleInstanceLock first{QStringLiteral("WR52T08C"), dir.path()};
    SingleInstanceLock second{QStringLiteral("WR52T08C"), dir.path()};
    EXPECT_EQ(first.tryLock(), Result::Acquired);
    EXPECT_EQ(second.tryLock(), Result::HeldByOther);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.tryLock(), Result::Acquired);
    EXPECT_EQ(first.tryLock(), Result::HeldByOther);
}

TEST(SingleInstanceLock, AnotherProcessIsRefusedAndAnEndedHolderFreesTheLock) {
    QTemporaryDir dir;
    SingleInstanceLock mine{QStringLiteral("WR52T08C"), dir.path()};
    ASSERT_EQ(mine.tryLock(), Result::Acquired);
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstanceLock theirs{QStringLiteral("WR52T08C"), dir.path()};
        ::_exit(theirs.tryLock() == Result::HeldByOther ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A holder that ends without releasing (as in a crash) leaves no lock behind.
    mine.release();
    const pid_t holder = ::fork();
    if (holder == 0) {
        auto* leaked = new SingleInstanceLock{QStringLiteral("WR52T08C"), dir.path()};
        ::_exit(leaked->tryLock() == Result::Acquired ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(mine.tryLock(), Result::Acquired);
}

TEST(SingleInstanceLock, UnusableFolderIsReportedAsUnavailable) {
    QTemporaryDir dir;
    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.filePath(QStringLiteral("missing"))};
    EXPECT_EQ(lock.tryLock(), Result::Unavailable);
}

TEST(RuntimeFolder, PrefersXdgRuntimeDirAndFallsBackToAPrivateTmpFolder) {
    // The fallback is a fixed name in /tmp; one this test brings into being goes again with it.
    struct RemoveIfNew {
        QByteArray path = "/tmp/tavrix-" + QByteArray::number(::getuid());
        bool existed = ::access(path.constData(), F_OK) == 0;
        ~RemoveIfNew() {
            if (!existed) ::rmdir(path.constData());
        }
    } fallbackFolder;
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(runtimeFolder(), dir.path());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = runtimeFolder();
    if (!old.isEmpty()) qputenv("XDG_RUNTIME_DIR", old);
    ASSERT_FALSE(fallback.isEmpty());
    EXPECT_EQ(fallback, QStringLiteral("/tmp/tavrix-%1").arg(::getuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

} // namespace
} // namespace tavrix::platform
