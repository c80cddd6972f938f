#include "platform/QtSettingsStore.h"
#include "ui/UiSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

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

// Sets the file's times to one fixed moment long past: a copy read now counts as settled,
// and two versions of the file carry the very same modification time.
void ageFile(const QString& path) {
    const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(SettingsFile, LanguageIdKeptFromAnEarlierReadStillFollowsEveryChange) {
    // The id is kept between lookups while the file stays as it was; each way another writer
    // may change it must still show at the next lookup, also when the size and the
    // modification time come out the same as before. Every read here is trusted at once (no
    // recent-change window), so what is kept is what the next lookup would give.
    const QString key = QStringLiteral("dwLanguageId");
    QtLanguageSettings language(file(), [] { return 1033u; }, std::chrono::nanoseconds(0));
    QSettings(file(), QSettings::IniFormat).setValue(key, QStringLiteral("1031"));
    ageFile(file());
    EXPECT_EQ(language.storedLanguageId(), 1031u);
    EXPECT_EQ(language.storedLanguageId(), 1031u); // from what was kept

    struct Change {
        const char* name;
        std::function<void()> apply;
        std::optional<std::uint32_t> expected;
    };
    const Change changes[] = {
        {"another writer, same size, time set back",
         [&] {
             QSettings(file(), QSettings::IniFormat).setValue(key, QStringLiteral("2052"));
             ageFile(file());
         },
         2052u},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(file())); }, std::nullopt},
        {"this program stores one", [&] { language.storeLanguageId(1028); }, 1028u},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_EQ(language.storedLanguageId(), c.expected) << c.name;
        EXPECT_EQ(language.storedLanguageId(), c.expected) << c.name << " (again)";
    }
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
