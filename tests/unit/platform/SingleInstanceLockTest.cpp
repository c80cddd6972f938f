/*
 * Exercises the lock that lets one copy run at a time and the choice of the folder it lives in,
 * using real folders, pipes and forked processes. The lock tests put several SingleInstanceLock
 * objects with one name on one temporary folder and compare the Result each gets. The folder tests
 * hand prepared paths to privateFolder, findRuntimeFolder and runtimeFolder, then check both the
 * answer and what is left on disk. XDG_RUNTIME_DIR and the fixed folder in /tmp are shared by the
 * whole process or machine, so a test that touches them has to restore them before it ends.
 */
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrix::platform {
namespace {

using Result = SingleInstanceLock::Result;

// The fallback folder is a fixed name in /tmp; one a test brings into being goes again with it,
// and a test that would have to change one that is already there does not run.
struct FallbackFolder {
    // The real uid is part of the name, so uid 1000 gives /tmp/tavrix-1000. It must stay the same
    // pattern that runtimeFolder() uses.
    QByteArray path = "/tmp/tavrix-" + QByteArray::number(::getuid());
    // Filled by the initialiser of `existed` below. Members are initialised in declaration order,
    // so declared after `existed` this would be zeroed again and the result lost.
    struct stat st {};
    // lstat does not follow links, so even a dangling link at this name counts as existing and is
    // left alone. When this is false, `st` stays all zero.
    bool existed = ::lstat(path.constData(), &st) == 0;
    // Also runs when an ASSERT or GTEST_SKIP returns early from the test.
    ~FallbackFolder() {
        if (!existed) QDir(QFile::decodeName(path)).removeRecursively();
    }
};

// Runs `body` with XDG_RUNTIME_DIR unset, as a session without one does.
void withoutXdgRuntimeDir(const std::function<void()>& body) {
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // A failed ASSERT inside the body returns only from the body, so the variable is still put
    // back.
    body();
    // qgetenv gives an empty array both for an unset and for an empty variable, so only a value
    // with content is restored.
    if (!old.isEmpty()) qputenv("XDG_RUNTIME_DIR", old);
}

// Returns the whole st_mode, file type bits included, of the path itself and not of a link's
// target; 0 means there is nothing to look at. Callers mask with 07777 for the permissions or use
// S_ISDIR for the type.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode;
}

// Both holders live in one process, so the lock has to belong to the object and not to the
// process.
TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
    QTemporaryDir dir;
    SingleInstanceLock first{QStringLiteral("WR52T08C"), dir.path()};
    SingleInstanceLock second{QStringLiteral("WR52T08C"), dir.path()};
    EXPECT_EQ(first.tryLock(), Result::Acquired);
    EXPECT_EQ(second.tryLock(), Result::HeldByOther);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.tryLock(), Result::Acquired);
    // A released object can be tried again, and it is now the one that is refused.
    EXPECT_EQ(first.tryLock(), Result::HeldByOther);
}

TEST(SingleInstanceLock, AnotherProcessIsRefusedAndAnEndedHolderFreesTheLock) {
    QTemporaryDir dir;
    SingleInstanceLock mine{QStringLiteral("WR52T08C"), dir.path()};
    ASSERT_EQ(mine.tryLock(), Result::Acquired);
    // The child inherits copies of `dir` and `mine`. It leaves through _exit, which runs no
    // destructors, so it cannot remove the folder the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
        // A new object, not the inherited copy of `mine`, stands for a second program.
        SingleInstanceLock theirs{QStringLiteral("WR52T08C"), dir.path()};
        ::_exit(theirs.tryLock() == Result::HeldByOther ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child's answer travels in its exit code: 0 for HeldByOther, 1 for anything else. A child
    // ended by a signal fails the WIFEXITED part.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A holder that ends without releasing (as in a crash) leaves no lock behind.
    mine.release();
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Neither deleted nor released, so only the end of the process can free the lock.
        auto* leaked = new SingleInstanceLock{QStringLiteral("WR52T08C"), dir.path()};
        ::_exit(leaked->tryLock() == Result::Acquired ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // waitpid has already returned for the holder, so this attempt does not race with its exit.
    EXPECT_EQ(mine.tryLock(), Result::Acquired);
}

// A folder passed in by the caller is not created on demand. Unavailable is kept apart from
// HeldByOther so that a failed attempt is not mistaken for a running copy.
TEST(SingleInstanceLock, UnusableFolderIsReportedAsUnavailable) {
    QTemporaryDir dir;
    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.filePath(QStringLiteral("missing"))};
    EXPECT_EQ(lock.tryLock(), Result::Unavailable);
}

TEST(RuntimeFolder, PrefersXdgRuntimeDirAndFallsBackToAPrivateTmpFolder) {
    // Must be built before runtimeFolder() is called, which may create the folder; `existed` then
    // tells the state before the test.
    FallbackFolder fallbackFolder;
    // Goes on only with no folder there or with a private one of our own. The mask 077 picks the
    // group and other bits: 0700 leaves 0, while 0750 leaves 050 and skips.
    if (fallbackFolder.existed &&
        (!S_ISDIR(fallbackFolder.st.st_mode) || fallbackFolder.st.st_uid != ::getuid() ||
         (fallbackFolder.st.st_mode & 077) != 0))
        GTEST_SKIP() << fallbackFolder.path.constData() << " exists and is not private; left alone";
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(runtimeFolder(), dir.path());
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = runtimeFolder();
    // Put back before the first ASSERT, which could return and leave the variable unset for later
    // tests.
    if (!old.isEmpty()) qputenv("XDG_RUNTIME_DIR", old);
    ASSERT_FALSE(fallback.isEmpty());
    EXPECT_EQ(fallback, QStringLiteral("/tmp/tavrix-%1").arg(::getuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, AFolderPreparedBySomeoneElseIsRefusedAndNeverRepaired) {
    QTemporaryDir dir;
    const uid_t me = ::getuid();
    // This folder would pass every check itself, so when a link to it is refused, the link is the
    // reason.
    const QString mine = dir.filePath(QStringLiteral("mine"));
    ASSERT_EQ(::mkdir(QFile::encodeName(mine).constData(), 0700), 0);
    // `prepare` sets up the path, `uid` is the owner privateFolder is told to expect, and
    // `problem` is a piece of text its message must contain.
    struct Case {
        const char* name;
        std::function<void(const QByteArray&)> prepare;
        uid_t uid;
        const char* problem; // empty: accepted
    };
    // The open folders are made with mkdir and then chmod, because mkdir's mode is cut by the
    // umask: 0777 under umask 022 would become 0755.
    const std::vector<Case> cases{
        {"missing", [](const QByteArray&) {}, me, ""},
        {"ours, 0700", [](const QByteArray& p) { ::mkdir(p.constData(), 0700); }, me, ""},
        {"ours, 0777",
         [](const QByteArray& p) {
             ::mkdir(p.constData(), 0700);
             ::chmod(p.constData(), 0777);
         },
         me, "open to other users (mode 0777"},
        {"ours, 0750",
         [](const QByteArray& p) {
             ::mkdir(p.constData(), 0700);
             ::chmod(p.constData(), 0750);
         },
         me, "open to other users (mode 0750"},
        // Seen from the folder's side the test's user is "another user" for any other uid.
        {"another user's", [](const QByteArray& p) { ::mkdir(p.constData(), 0700); }, me + 1,
         "belongs to another user"},
        {"a link to a private folder of ours",
         [&](const QByteArray& p) {
             ::symlink(QFile::encodeName(mine).constData(), p.constData());
         },
         me, "symbolic link"},
        {"a dangling link",
         [&](const QByteArray& p) { ::symlink("/nonexistent/tavrix", p.constData()); }, me,
         "symbolic link"},
        {"a file",
         [](const QByteArray& p) {
             QFile f(QFile::decodeName(p));
             (void)f.open(QIODevice::WriteOnly);
         },
         me, "is not a folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a path of its own (case0, case1 and so on), so nothing left by one can
        // affect the next.
        const QString path = dir.filePath(QStringLiteral("case%1").arg(n++));
        c.prepare(QFile::encodeName(path));
        // Read after the preparation and before the call, so a repair by privateFolder would show
        // up as a different mode.
        const mode_t before = modeOf(path);
        const RuntimeFolder folder = privateFolder(path, c.uid);
        if (*c.problem == '\0') {
            EXPECT_EQ(folder.path, path) << c.name << ": " << folder.problem.toStdString();
            // For the missing folder this also shows that privateFolder created it. 07777 takes in
            // the setuid, setgid and sticky bits too.
            EXPECT_EQ(modeOf(path) & 07777, 0700u) << c.name;
            EXPECT_TRUE(S_ISDIR(modeOf(path))) << c.name;
            continue;
        }
        EXPECT_FALSE(folder) << c.name;
        EXPECT_TRUE(folder.problem.contains(QString::fromLatin1(c.problem)))
            << c.name << ": " << folder.problem.toStdString();
        EXPECT_TRUE(folder.problem.contains(path)) << c.name;
        EXPECT_EQ(modeOf(path), before) << c.name << ": refused, so left as it was";
    }
}

TEST(RuntimeFolder, AFolderOfAnotherRealUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' on this system";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    // The mode stays 0700, so the owner is the only thing wrong with the folder.
    ASSERT_EQ(::chown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    const RuntimeFolder folder = privateFolder(path, ::getuid());
    EXPECT_FALSE(folder);
    EXPECT_TRUE(folder.problem.contains(QStringLiteral("uid %1").arg(nobody->pw_uid)))
        << folder.problem.toStdString();
}

TEST(RuntimeFolder, OnlyAnXdgRuntimeDirOfTheUsersThatNobodyElseMayWriteToIsUsed) {
    QTemporaryDir dir;
    // Not created here: findRuntimeFolder makes it when it first has to fall back, and the later
    // calls accept the folder they find.
    const QString fallback = dir.filePath(QStringLiteral("fallback"));
    const QString session = dir.filePath(QStringLiteral("session"));
    const QByteArray name = QFile::encodeName(session);
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    EXPECT_EQ(findRuntimeFolder(name, fallback).path, session);
    ASSERT_EQ(::chmod(name.constData(), 0777), 0);
    EXPECT_EQ(findRuntimeFolder(name, fallback).path, fallback) << "others may write to it";
    ASSERT_EQ(::chmod(name.constData(), 0700), 0);
    EXPECT_EQ(findRuntimeFolder("relative/folder", fallback).path, fallback);
    EXPECT_EQ(
        findRuntimeFolder(QFile::encodeName(dir.filePath(QStringLiteral("missing"))), fallback)
            .path,
        fallback);
    // An empty value is handled like a variable that is not set.
    EXPECT_EQ(findRuntimeFolder({}, fallback).path, fallback);
    EXPECT_EQ(modeOf(fallback) & 07777, 0700u);
}

TEST(SingleInstanceLock, AFallbackFolderOpenToOthersMeansNoLockAndSaysWhy) {
    FallbackFolder fallback;
    if (fallback.existed) GTEST_SKIP() << fallback.path.constData() << " exists; left alone";
    ASSERT_EQ(::mkdir(fallback.path.constData(), 0700), 0);
    ASSERT_EQ(::chmod(fallback.path.constData(), 0777), 0); // as another user might leave it
    withoutXdgRuntimeDir([&] {
        // Without arguments the lock looks for its folder itself, which ends at the fallback in
        // /tmp while the variable is unset.
        SingleInstanceLock lock;
        EXPECT_EQ(lock.tryLock(), Result::Unavailable);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_TRUE(lock.problem().contains(QFile::decodeName(fallback.path)))
            << lock.problem().toStdString();
        EXPECT_TRUE(lock.problem().contains(QStringLiteral("0777")))
            << lock.problem().toStdString();
    });
    // Nothing was put into the folder someone else could have prepared.
    EXPECT_TRUE(
        QDir(QFile::decodeName(fallback.path))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            .isEmpty());
}

TEST(SingleInstanceLock, AnUnopenableLockFileSaysWhy) {
    QTemporaryDir dir;
    // A folder in the way of the lock file: open() fails, and the reason is kept.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("WR52T08C")));
    // The lock file carries the given name directly inside the folder, so the subfolder just made
    // occupies its path.
    SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.path()};
    EXPECT_EQ(lock.tryLock(), Result::Unavailable);
    EXPECT_TRUE(lock.problem().contains(lock.lockFilePath())) << lock.problem().toStdString();
}

// Twenty copies started at the same instant: each process takes its own lock object on one
// runtime folder once a shared start signal comes, reports what it got and keeps holding until
// every report is in, so a late taker cannot win after an early holder has gone.
TEST(SingleInstanceLock, TwentyCopiesStartedAtOnceYieldExactlyOneOwner) {
    constexpr int kCopies = 20;
    QTemporaryDir dir;
    // `go` starts the children, `report` carries one byte from each, and `done` lets them leave.
    // Start and leave are signalled by end of file, which comes only once every copy of the write
    // end is closed; that is why each child closes the ends it inherited but does not use.
    int go[2], report[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kCopies; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            ::close(report[0]);
            ::close(done[1]);
            char byte = 0;
            (void)::read(go[0], &byte, 1); // returns when the parent closes its end
            SingleInstanceLock lock{QStringLiteral("WR52T08C"), dir.path()};
            // The result is sent as one digit, '0' plus the enum value, so a value of 1 arrives as
            // '1'. One byte per child cannot be torn or mixed with another.
            const char outcome = static_cast<char>('0' + static_cast<int>(lock.tryLock()));
            (void)::write(report[1], &outcome, 1);
            (void)::read(done[0], &byte, 1);
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(report[1]);
    ::close(done[0]);
    ::close(go[1]); // all start at once
    std::string outcomes;
    char outcome = 0;
    // Ends after 20 bytes, or at end of file if a child died without reporting. The latter works
    // because the parent has closed its own report[1].
    while (outcomes.size() < kCopies && ::read(report[0], &outcome, 1) == 1)
        outcomes.push_back(outcome);
    ::close(done[1]);
    ::close(report[0]);
    // done[1] has to be closed by now: the children wait on that pipe, and waitpid would otherwise
    // never return.
    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
    }
    ASSERT_EQ(outcomes.size(), std::size_t(kCopies));
    const auto count = [&](Result r) {
        return std::count(outcomes.begin(), outcomes.end(), char('0' + static_cast<int>(r)));
    };
    EXPECT_EQ(count(Result::Acquired), 1) << outcomes;
    // One owner and 19 refusals make up all 20 reports, so a single Unavailable fails the test.
    EXPECT_EQ(count(Result::HeldByOther), kCopies - 1) << outcomes;
}

} // namespace
} // namespace tavrix::platform
