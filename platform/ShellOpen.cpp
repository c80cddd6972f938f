/*
 * Hands documents and web addresses to the desktop's handlers and starts programs detached. Web
 * addresses must first pass isWebAddress, and the on-screen keyboard is looked up before it goes
 * through startProgram. A true result means the request was handed over, not that the other
 * program finished its work.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tavrix::platform {

bool isWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; its recipient is in the path, so that is what must be present.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool openDocument(const QString& path) {
    if (!QFileInfo::exists(path)) return false;
    // The path is made absolute because a file URL carries no working folder to resolve a relative
    // one against.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool openWebAddress(const QString& address) {
    if (!isWebAddress(address)) return false;
    // Trimmed and parsed exactly as in the check, so what is opened is what was accepted.
    return QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
}

bool startProgram(const QString& program, const QStringList& arguments,
                  const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

QString onScreenKeyboardProgram(const QString& configured) {
    if (!configured.trimmed().isEmpty()) return configured.trimmed();
    // The order is the preference: florence is tried only when onboard is not found.
    for (const char* name : {"onboard", "florence"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool startOnScreenKeyboard(const QString& configured) {
    const QString program = onScreenKeyboardProgram(configured);
    return !program.isEmpty() && startProgram(program);
}

} // namespace tavrix::platform
