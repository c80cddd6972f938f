// The desktop settings files over everything that may be found at their path: Qt's settings
// writer follows a symbolic link and renames its new file over what it points at, blocks on a
// named pipe and reads a file of any size, so the store checks the file first.
#include "platform/QtSettingsStore.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TempFolder.h"
#include "ui/IniFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

using testsupport::Planted;
using testsupport::PlantedFile;

struct SettingsRow {
    Planted what;
    bool used; // read and written; otherwise the fallbacks are given and nothing is written
};

void PrintTo(const SettingsRow& row, std::ostream* os) {
    *os << testsupport::plantedName(row.what);
}

const SettingsRow kRows[] = {
    {Planted::Regular, true},       {Planted::Missing, true},    {Planted::LinkToFile, false},
    {Planted::LinkToDevice, false}, {Planted::Pipe, false},      {Planted::Folder, false},
    {Planted::Empty, true},         {Planted::OverLimit, false}, {Planted::Unreadable, false},
};

class SettingsOverPlanted : public ::testing::TestWithParam<SettingsRow> {};

QString qtPath(const std::filesystem::path& p) {
    return QFile::decodeName(QByteArray::fromStdString(p.string()));
}

TEST_P(SettingsOverPlanted, ProgramSettingsUseOnlyARegularFile) {
    const SettingsRow& row = GetParam();
    testsupport::TempFolder folder;
    const PlantedFile planted(folder.path(), "Tavrix.conf", row.what, "[PROFILES]\nFlip=1\n",
                              kIniMaxFileSize);
    if (!planted.skipReason().empty()) GTEST_SKIP() << planted.skipReason();
    QtSettingsStore store(qtPath(planted.path()));
    const bool regular = row.what == Planted::Regular;
    EXPECT_EQ(store.value("PROFILES", "Flip", "0"), regular ? "1" : "0");
    store.setValue("PROFILES", "Flip", "2");
    EXPECT_EQ(planted.afterwards(), "");
    EXPECT_EQ(store.value("PROFILES", "Flip", "0"), row.used ? "2" : "0");
}

TEST_P(SettingsOverPlanted, LanguageSettingsUseOnlyARegularFile) {
    const SettingsRow& row = GetParam();
    testsupport::TempFolder folder;
    const PlantedFile planted(folder.path(), "ZM402LX.conf", row.what,
                              "[General]\ndwLanguageId=1033\n", kIniMaxFileSize);
    if (!planted.skipReason().empty()) GTEST_SKIP() << planted.skipReason();
    QtLanguageSettings settings(
        qtPath(planted.path()), [] { return 2052u; }, std::chrono::nanoseconds(0));
    const bool regular = row.what == Planted::Regular;
    EXPECT_EQ(settings.storedLanguageId(),
              regular ? std::optional<std::uint32_t>(1033u) : std::nullopt);
    settings.storeLanguageId(1036);
    EXPECT_EQ(planted.afterwards(), "");
    EXPECT_EQ(settings.storedLanguageId(),
              row.used ? std::optional<std::uint32_t>(1036u) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SettingsOverPlanted, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             std::string name(testsupport::plantedName(info.param.what));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(SettingsFileName, IsTheFileQSettingsUses) {
    // The check is only worth something when it looks at the file QSettings then opens.
    testsupport::TempFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    EXPECT_EQ(QtSettingsStore().fileName(), QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                                      QString::fromLatin1(kSettingsOrganisation),
                                                      QString::fromLatin1(kSettingsApplication))
                                                .fileName());
    EXPECT_EQ(QtLanguageSettings().fileName(),
              QSettings(QSettings::NativeFormat, QSettings::UserScope,
                        QString::fromLatin1(kLanguageKeyName))
                  .fileName());
    EXPECT_TRUE(QtSettingsStore().fileName().startsWith(qtPath(folder.path())))
        << QtSettingsStore().fileName().toStdString();
}

} // namespace
} // namespace tavrix::platform
