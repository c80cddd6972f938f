#include "platform/AutostartEntry.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tavrix::platform {

namespace {

constexpr char kStartSwitch[] = "/Start";

} // namespace

AutostartEntry::AutostartEntry(QString configHome) : configHome_(std::move(configHome)) {}

QString AutostartEntry::defaultConfigHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString AutostartEntry::path() const {
    return configHome_ + QStringLiteral("/autostart/tavrix.desktop");
}

bool AutostartEntry::isEnabled() const {
    return QFile::exists(path());
}

bool AutostartEntry::enable(const QString& program) const {
    // A control character cannot be written into an Exec line that every launcher reads alike.
    for (QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    if (program.isEmpty()) return false;
    if (!QDir().mkpath(configHome_ + QStringLiteral("/autostart"))) return false;
    return writeFileAtomically(path().toStdString(), entryText(program).toStdString());
}

bool AutostartEntry::disable() const {
    return !QFile::exists(path()) || QFile::remove(path());
}

QString AutostartEntry::execArgument(const QString& argument) {
    // Outside quotes these characters would be read by the launcher.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes) return argument;
    // Inside quotes ", `, $ and \ take a backslash; the file format's own escaping then doubles
    // every backslash, so a literal backslash ends up as four.
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

QString AutostartEntry::entryText(const QString& program) {
    // Exec's %-codes: a literal % is written %%.
    QString exec = execArgument(program);
    exec.replace(u'%', QStringLiteral("%%"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tavrix\n"
                          "Comment=Keyboard settings in the tray\n"
                          "Exec=%1 %2\n"
                          "Icon=tavrix\n"
                          "Terminal=false\n")
        .arg(exec, QString::fromLatin1(kStartSwitch));
}

} // namespace tavrix::platform
