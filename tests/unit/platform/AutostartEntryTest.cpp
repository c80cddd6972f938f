// The autostart entry: written with "/Start" in a form desktop-file-validate accepts, removed
// again, and program paths quoted the way launchers read them.
#include "platform/AutostartEntry.h"

#include "QtTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

// A file that cannot be opened reads as an empty string, so the caller's content check fails
// instead of the helper.
QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// desktop-file-validate's verdict and what it said; it prints nothing for a good file.
std::pair<int, QString> validate(const QString& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The code -1 makes the test fail with this text where the tool is not installed, rather than
    // pass without validating.
    if (tool.isEmpty()) return {-1, QStringLiteral("desktop-file-validate is not installed")};
    QProcess process;
    process.start(tool, {path});
    process.waitForFinished();
    // Both output streams are joined, so a complaint is seen whichever one it was printed on.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() +
                                                  process.readAllStandardError())};
}

// Enables the entry twice without disabling it in between, so the second call also has to replace
// an existing file. The second path holds a space, a dollar sign and double quotes, which puts the
// quoting in front of the real validator.
TEST(AutostartEntry, IsWrittenWithStartValidatedAndRemoved) {
    test::qtApplication();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const AutostartEntry entry(home.path());
    EXPECT_EQ(entry.path(), home.path() + QStringLiteral("/autostart/tavrix.desktop"));
    EXPECT_FALSE(entry.isEnabled()) << "off until asked for";

    for (const QString& program : {QStringLiteral("/usr/bin/tavrix"),
                                  home.path() + QStringLiteral("/My Programs/tav$rix \"2\"")}) {
        ASSERT_TRUE(entry.enable(program)) << program.toStdString();
        EXPECT_TRUE(entry.isEnabled());
        const QString text = readAll(entry.path());
        const auto [code, said] = validate(entry.path());
        EXPECT_EQ(code, 0) << said.toStdString() << text.toStdString();
        EXPECT_EQ(said, QString()) << "no warnings either";
        // The newlines on both sides pin the whole line: /Start must stand outside the quoted
        // program as an argument of its own, with nothing after it.
        EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + AutostartEntry::execArgument(program) +
                                  QStringLiteral(" /Start\n")))
            << text.toStdString();
    }

    EXPECT_TRUE(entry.disable());
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(QFile::exists(entry.path()));
    EXPECT_TRUE(entry.disable()) << "removing what is not there is no failure";
}

// A desktop entry is read line by line, so a newline in the path would end Exec early and turn the
// rest into another line. Tabs and an empty path are refused too, and a refusal must leave no
// enabled entry behind.
TEST(AutostartEntry, RefusesAProgramPathThatCannotBeWrittenIntoExec) {
    test::qtApplication();
    QTemporaryDir home;
    const AutostartEntry entry(home.path());
    for (const QString& program : {QString(), QStringLiteral("/opt/tav\nrix"), QStringLiteral("/opt/\ttavrix")}) {
        EXPECT_FALSE(entry.enable(program)) << program.toStdString();
        EXPECT_FALSE(entry.isEnabled());
    }
}

// Two layers of escaping are at work. Quoting puts a backslash before a quote, backtick, dollar
// sign or backslash, and the file's string format then doubles each backslash. A space or
// semicolon only needs the surrounding quotes, and a plain path gets none.
TEST(AutostartEntry, QuotesExecArgumentsAsLaunchersReadThem) {
    struct Case {
        const char* argument;
        const char* written;
    };
    // The C++ literals add a further layer: the written form of /opt/$x has two backslashes in the
    // file and four in the source.
    const Case cases[] = {
        {"/usr/bin/tavrix", "/usr/bin/tavrix"},
        {"/home/a b/tavrix", "\"/home/a b/tavrix\""},
        {"/opt/$x", "\"/opt/\\\\$x\""},          // \$ inside quotes, each backslash doubled
        {"/opt/say\"hi\"", "\"/opt/say\\\\\"hi\\\\\"\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},      // a literal backslash becomes four
        {"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
        {"/opt/a;b", "\"/opt/a;b\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartEntry::execArgument(QString::fromUtf8(c.argument)).toStdString(), c.written)
            << c.argument;
}

} // namespace
} // namespace tavrix::platform
