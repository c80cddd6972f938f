#include "platform/QtSettingsStore.h"

#include "base/FilePolicy.h"
#include "platform/PlatformLog.h"
#include "platform/SystemLanguage.h"
#include "ui/IniFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// '/' and '\' separate groups in QSettings keys; a value name taken from a language text may
// contain them, so they are escaped rather than allowed to create sub-groups.
QString keyName(std::string_view key) {
    QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    name.replace(QLatin1Char('%'), QStringLiteral("%25"));
    name.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    name.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return name;
}

QString fullKey(std::string_view section, std::string_view key) {
    return keyName(section) + QLatin1Char('/') + keyName(key);
}

#ifdef Q_OS_WIN
constexpr bool kSettingsInFiles = false; // the registry
#else
constexpr bool kSettingsInFiles = true;
#endif

// The file the desktop store keeps `organisation`/`application` in, worked out the way
// QSettings does on this platform, so it can be checked before QSettings opens it (QSettings
// reads its file as soon as it is made). A test holds the two together.
QString nativeSettingsFile(const char* organisation, const char* application) {
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QLatin1Char('/') + QString::fromLatin1(organisation);
    if (application && *application) path += QLatin1Char('/') + QString::fromLatin1(application);
    return path + QStringLiteral(".conf");
}

// Says once per file and reason why a settings file is not used, so a planted file is named
// on stderr without a line for each of the hundreds of lookups.
void warnOnce(const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::lock_guard lock(mutex);
    if (said.insert(message).second)
        qCWarning(lcPlatform).noquote()
            << QString::fromStdString(message) << "(the settings in it are not used)";
}

// The file policy (base/FilePolicy.h) for a settings file, checked before QSettings may read
// or replace it: a regular file of at most the INI limit, or none yet. QSettings itself would
// follow a symbolic link and rename its new file over whatever it points at, block for ever
// on a named pipe and read a file of any size whole.
bool settingsFileUsable(const QString& file) {
    if (!kSettingsInFiles || file.isEmpty()) return true;
    const std::filesystem::path path(QFile::encodeName(file).toStdString());
    const OpenedFile opened = openOwnFileForReading(path);
    if (opened.fd >= 0) ::close(opened.fd);
    if (opened.kind == PathKind::Missing) return true;
    if (opened.kind != PathKind::Regular) {
        warnOnce(refusedFileMessage(path, opened.kind));
        return false;
    }
    if (opened.fd < 0) return true; // unreadable: QSettings reports it as an access error
    if (opened.size > kIniMaxFileSize) {
        warnOnce(tooLargeFileMessage(path, kIniMaxFileSize));
        return false;
    }
    return true;
}

QString programSettingsFile(const QString& file) {
    if (!file.isEmpty()) return file;
    return kSettingsInFiles ? nativeSettingsFile(kSettingsOrganisation, kSettingsApplication)
                            : QString();
}

QString languageSettingsFile(const QString& file) {
    if (!file.isEmpty()) return file;
    return kSettingsInFiles ? nativeSettingsFile(kLanguageKeyName, nullptr) : QString();
}

std::unique_ptr<QSettings> programSettings(const QString& file) {
    if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganisation),
                                       QString::fromLatin1(kSettingsApplication));
}

std::unique_ptr<QSettings> languageSettings(const QString& file) {
    if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\ZM402LX"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kLanguageKeyName));
#endif
}

} // namespace

QtSettingsStore::QtSettingsStore(QString fileOverride) : file_(std::move(fileOverride)) {}

QString QtSettingsStore::fileName() const {
    return programSettingsFile(file_);
}

std::string QtSettingsStore::value(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    if (!settingsFileUsable(programSettingsFile(file_))) return std::string(fallback);
    const auto settings = programSettings(file_);
    const QVariant v = settings->value(fullKey(section, key));
    if (!v.isValid()) return std::string(fallback);
    // An INI value with a comma that nobody quoted (a file edited by hand) comes back as a
    // list; the setting is still the one text.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

void QtSettingsStore::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    if (!settingsFileUsable(programSettingsFile(file_))) return;
    const auto settings = programSettings(file_);
    settings->setValue(fullKey(section, key),
                       QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings->sync();
}

QtLanguageSettings::QtLanguageSettings(QString fileOverride,
                                       std::function<std::uint32_t()> systemLanguage,
                                       std::chrono::nanoseconds recentChange)
    : file_(std::move(fileOverride)), systemLanguage_(std::move(systemLanguage)),
      recentChange_(recentChange) {}

QtLanguageSettings::FileStamp QtLanguageSettings::stampNow() const {
    if (path_.isEmpty()) path_ = languageSettingsFile(file_);
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0) return {};
    auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {true, static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_ino),
            ns(st.st_mtim), ns(st.st_ctim)};
}

std::optional<std::uint32_t> QtLanguageSettings::storedLanguageId() const {
    const std::lock_guard lock(cacheMutex_);
    const FileStamp stamp = stampNow();
    if (cachedStamp_ && *cachedStamp_ == stamp) return cachedId_;
    const std::optional<std::uint32_t> id = readStoredLanguageId();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const std::int64_t recentNs = recentChange_.count();
    // Both times: setting the modification time back (a restore, `touch -d`) still sets the
    // change time to now.
    const bool settled = !stamp.present || (nowNs - stamp.modifiedNs >= recentNs &&
                                            nowNs - stamp.changedNs >= recentNs);
    if (settled) {
        cachedStamp_ = stamp;
        cachedId_ = id;
    } else {
        cachedStamp_.reset();
    }
    return id;
}

QString QtLanguageSettings::fileName() const {
    return languageSettingsFile(file_);
}

std::optional<std::uint32_t> QtLanguageSettings::readStoredLanguageId() const {
    if (!settingsFileUsable(languageSettingsFile(file_))) return std::nullopt;
    const auto settings = languageSettings(file_);
    const QVariant v = settings->value(QString::fromLatin1(
        kLanguageIdValue.data(), static_cast<qsizetype>(kLanguageIdValue.size())));
    if (!v.isValid()) return std::nullopt;
    // Only a whole number that fits 32 bits counts; anything else is "not a DWORD".
    bool ok = false;
    const qulonglong n = v.toString().trimmed().toULongLong(&ok, 10);
    if (!ok || n > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

void QtLanguageSettings::storeLanguageId(std::uint32_t id) {
    {
        const std::lock_guard lock(cacheMutex_);
        cachedStamp_.reset();
    }
    if (!settingsFileUsable(languageSettingsFile(file_))) return;
    const auto settings = languageSettings(file_);
    settings->setValue(QString::fromLatin1(kLanguageIdValue.data(),
                                           static_cast<qsizetype>(kLanguageIdValue.size())),
                       static_cast<qulonglong>(id));
    settings->sync();
}

std::uint32_t QtLanguageSettings::systemLanguageId() const {
    return systemLanguage_ ? systemLanguage_() : platform::systemLanguageId();
}

} // namespace tavrix::platform
