#include "platform/QtSettingsStore.h"

#include "platform/SystemLanguage.h"

#include <QSettings>
#include <memory>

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

std::string QtSettingsStore::value(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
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
    const auto settings = programSettings(file_);
    settings->setValue(fullKey(section, key),
                       QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings->sync();
}

QtLanguageSettings::QtLanguageSettings(QString fileOverride,
                                       std::function<std::uint32_t()> systemLanguage)
    : file_(std::move(fileOverride)), systemLanguage_(std::move(systemLanguage)) {}

std::optional<std::uint32_t> QtLanguageSettings::storedLanguageId() const {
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
