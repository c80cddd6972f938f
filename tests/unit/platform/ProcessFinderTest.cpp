/*
 * Looks for running processes by executable name, using a real child process, the test program
 * itself and a process folder that does not exist.
 */
#include "platform/ProcessFinder.h"

#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tavrix::platform {
namespace {

TEST(FindRunningInstance, FindsAnotherProcessByExecutableNameIgnoringCase) {
    test::qtApplication();
    QTemporaryDir dir;
    // A random name keeps the search from hitting a process that was already running.
    const QString name =
        QStringLiteral("TavProbe%1").arg(QRandomGenerator::global()->generate() % 100000);
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess child;
    child.start(program, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());

    const auto found = findRunningInstance(name.toUpper());
    EXPECT_EQ(found.result, RunningInstance::Result::Found);
    EXPECT_EQ(found.pid, child.processId());

    child.kill();
    // Waiting also reaps the child; until then a killed process still has its entry in the process
    // list.
    child.waitForFinished();
    EXPECT_EQ(findRunningInstance(name).result, RunningInstance::Result::NotFound);
}

TEST(FindRunningInstance, NeverReturnsItself) {
    test::qtApplication();
    const auto found =
        findRunningInstance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_NE(found.pid, ::getpid());
}

TEST(FindRunningInstance, AnUnreadableProcessListIsReported) {
    // The second argument replaces the process folder. A failed look must stay distinct from
    // NotFound, which would say that no instance runs.
    EXPECT_EQ(
        findRunningInstance(QStringLiteral("tavrix"), QStringLiteral("/nonexistent-proc")).result,
        RunningInstance::Result::Unreadable);
}

} // namespace
} // namespace tavrix::platform
