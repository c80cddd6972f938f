#include "platform/QtSettingsStore.h"
#include "ui/UiSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrix::platform {
namespace {

class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("settings.conf")); }
};

TEST_F(SettingsFile, StoreKeepsStringsPerSectionAndGivesTheFallbackOtherwise) {
    QtSettingsStore store(file());
    EXPECT_EQ(store.value("PROFILES", "Flip", "0"), "0");
    store.setValue("PROFILES", "Flip", "1");
    store.setValue("PROFILES", "PROFILE01", "/home/u/键盘 profile.fwc");
    QtSettingsStore again(file());
    EXPECT_EQ(again.value("PROFILES", "Flip", "0"), "1");
    EXPECT_EQ(again.value("PROFILES", "PROFILE01", ""), "/home/u/键盘 profile.fwc");
    EXPECT_EQ(again.value("OTHER", "Flip", "none"), "none");
    EXPECT_EQ(readFlip(again), 1);
}

TEST_F(SettingsFile, CommasInValuesDoNotSplitThem) {
    QtSettingsStore store(file());
    store.setValue("PROFILES", "PROFILE01", "/tmp/a,b.fwc");
    EXPECT_EQ(store.value("PROFILES", "PROFILE01", ""), "/tmp/a,b.fwc");
    QFile edited(file());
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("[PROFILES]\nPROFILE02=/tmp/c,d.fwc\n");
    edited.close();
    EXPECT_EQ(QtSettingsStore(file()).value("PROFILES", "PROFILE02", ""), "/tmp/c,d.fwc");
}

TEST_F(SettingsFile, ValueNamesWithSlashesStayOneValue) {
    // The record-delays value is named by a language text, which may hold '/' or '\'.
    QtSettingsStore store(file());
    store.setValue("PROFILES", "Delays / pauses", "1");
    store.setValue("PROFILES", "Delays \\ pauses", "0");
    EXPECT_EQ(store.value("PROFILES", "Delays / pauses", "?"), "1");
    EXPECT_EQ(store.value("PROFILES", "Delays \\ pauses", "?"), "0");
    QSettings raw(file(), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{QStringLiteral("PROFILES")});
}

TEST_F(SettingsFile, LanguageIdReadsOnlyWholeNumbers) {
    QtLanguageSettings language(file(), [] { return 2060u; });
    EXPECT_FALSE(language.storedLanguageId().has_value());
    const QString key = QStringLiteral("dwLanguageId");
    for (const char* bad : {"abc", "-1", "4294967296", "12x", ""}) {
        QSettings(file(), QSettings::IniFormat).setValue(key, QString::fromLatin1(bad));
        EXPECT_FALSE(language.storedLanguageId().has_value()) << bad;
    }
    QSettings(file(), QSettings::IniFormat).setValue(key, QStringLiteral("1031"));
    EXPECT_EQ(language.storedLanguageId(), 1031u);
}

TEST_F(SettingsFile, FirstStartStoresTheMappedSystemLanguage) {
    QtLanguageSettings language(file(), [] { return 2060u; }); // Belgian French
    EXPECT_EQ(languageId(language), 1036u);
    QtLanguageSettings again(file(), [] { return 1033u; });
    EXPECT_EQ(again.storedLanguageId(), 1036u);
    EXPECT_EQ(languageIndex(again), 3);
}

} // namespace
} // namespace tavrix::platform
