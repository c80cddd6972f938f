/*
 * Checks the paths derived from the executable's location and from the user's data folder, and the
 * conversion between Qt and standard library paths. Most cases only compare strings; one creates
 * the data folder inside a temporary home.
 */
#include "platform/ProgramPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

TEST(ProgramPaths, AreBuiltBesideTheExecutable) {
    // The lib/.. part must be resolved before the other paths are built on it. The folders ending
    // in a slash can have a file name appended directly, but packageFolder has no slash at its
    // end.
    const auto p = ProgramPaths::forExecutable(QStringLiteral("/opt/tavrix/lib/../bin/tavrix"));
    EXPECT_EQ(p.executablePath, "/opt/tavrix/bin/tavrix");
    EXPECT_EQ(p.executableName, "tavrix");
    EXPECT_EQ(p.programFolder, "/opt/tavrix/bin/");
    EXPECT_EQ(p.helpFolder, "/opt/tavrix/bin/Help/");
    EXPECT_EQ(p.skinFolder, "/opt/tavrix/bin/Skins/");
    EXPECT_EQ(p.mainSkinFile, "/opt/tavrix/bin/Skins/Main.ini");
    EXPECT_EQ(p.settingsFile, "/opt/tavrix/bin/Skins/peizhi.ini");
    EXPECT_EQ(p.userModeTemplatePrefix, "/opt/tavrix/bin/Skins/UserDengColor_");
    EXPECT_EQ(p.profileSkinFile, "/opt/tavrix/bin/Skins/Profile.ini");
    EXPECT_EQ(p.updateSkinFile, "/opt/tavrix/bin/Skins/UpdateDlg.ini");
    EXPECT_EQ(p.compositeSkinFile, "/opt/tavrix/bin/Skins/Composite.ini");
    EXPECT_EQ(p.packageFolder, "/opt/tavrix/bin/Package");
    EXPECT_EQ(p.companionProgram, "/opt/tavrix/bin/HostAgent");
    EXPECT_EQ(p.programFolderPath(), std::filesystem::path("/opt/tavrix/bin/"));
}

TEST(ProgramPaths, UseForwardSlashesEvenWhenGivenBackslashes) {
    // In the string itself each doubled backslash is a single one: /build\bin\tavrix.
    const auto p = ProgramPaths::forExecutable(QStringLiteral("/build\\bin\\tavrix"));
    EXPECT_FALSE(p.mainSkinFile.contains(QLatin1Char('\\')));
    EXPECT_TRUE(p.mainSkinFile.endsWith(QStringLiteral("/Skins/Main.ini")));
}

TEST(DataPaths, LiveInZM402LXUnderTheDataHome) {
    const auto d = DataPaths::forDataHome(QStringLiteral("/home/u/.local/share/"));
    EXPECT_EQ(d.folder, "/home/u/.local/share/ZM402LX/");
    EXPECT_EQ(d.settingsFile, "/home/u/.local/share/ZM402LX/wskb.ini");
    EXPECT_EQ(d.userModePrefix, "/home/u/.local/share/ZM402LX/UserDengColor_");
}

TEST(DataPaths, FollowXdgDataHomeAndCanBeCreated) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    const auto d = DataPaths::current();
    // The variable is put back before the checks, so that a failing one cannot leave it changed; d
    // already holds its paths.
    qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(d.folder, home.path() + QStringLiteral("/data/ZM402LX/"));
    // The data folder does not exist yet either, so the missing parent has to be created too.
    EXPECT_TRUE(d.ensureFolder());
    EXPECT_TRUE(QFileInfo(d.folder).isDir());
}

TEST(PathConversion, KeepsNonAsciiNames) {
    const QString name = QStringLiteral("/tmp/Профиль/键盘.fwc");
    EXPECT_EQ(fromPath(toPath(name)), name);
    // The round trip alone would also pass if both directions used the same wrong encoding, so the
    // bytes are compared as well.
    EXPECT_EQ(toPath(name).string(), "/tmp/Профиль/键盘.fwc");
}

} // namespace
} // namespace tavrix::platform
