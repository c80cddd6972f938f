/*
 * Derives the program's fixed paths from two roots: the executable's own path and the per-user
 * data home. Each current() asks Qt for its root and hands it to the matching for... function,
 * which only builds strings, so a path can be worked out for any root without touching that
 * folder. Only ensureFolder creates anything on disk. The two conversions at the end carry paths
 * between Qt and std::filesystem.
 */
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavrix::platform {

namespace {
// Lets callers append a name directly: "/opt/app" becomes "/opt/app/", while "/" stays as it is
// rather than becoming "//".
QString withSlash(QString folder) {
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}
} // namespace

ProgramPaths ProgramPaths::forExecutable(const QString& executablePath) {
    // "/opt/app/bin/../Tavrix" is cleaned to "/opt/app/Tavrix", so the program folder becomes
    // "/opt/app/" and the skin folder "/opt/app/Skins/".
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(executablePath)));
    ProgramPaths p;
    p.executablePath = info.absoluteFilePath();
    p.executableName = info.fileName();
    p.programFolder = withSlash(info.absolutePath());
    p.helpFolder = p.programFolder + QStringLiteral("Help/");
    p.skinFolder = p.programFolder + QStringLiteral("Skins/");
    p.mainSkinFile = p.skinFolder + QStringLiteral("Main.ini");
    p.settingsFile = p.skinFolder + QStringLiteral("peizhi.ini");
    p.userModeTemplatePrefix = p.skinFolder + QStringLiteral("UserDengColor_");
    p.profileSkinFile = p.skinFolder + QStringLiteral("Profile.ini");
    p.updateSkinFile = p.skinFolder + QStringLiteral("UpdateDlg.ini");
    p.compositeSkinFile = p.skinFolder + QStringLiteral("Composite.ini");
    p.packageFolder = p.programFolder + QStringLiteral("Package");
#ifdef Q_OS_WIN
    p.companionProgram = p.programFolder + QStringLiteral("HostAgent.exe");
#else
    p.companionProgram = p.programFolder + QStringLiteral("HostAgent");
#endif
    return p;
}

ProgramPaths ProgramPaths::current() {
    return forExecutable(QCoreApplication::applicationFilePath());
}

std::filesystem::path ProgramPaths::programFolderPath() const {
    return toPath(programFolder);
}

DataPaths DataPaths::forDataHome(const QString& dataHome) {
    DataPaths d;
    // The inner call puts the separator before the folder name, the outer one ends the result:
    // "/home/u/.local/share" gives "/home/u/.local/share/ZM402LX/".
    d.folder = withSlash(withSlash(QDir::cleanPath(dataHome)) + QStringLiteral("ZM402LX"));
    d.settingsFile = d.folder + QStringLiteral("wskb.ini");
    d.userModePrefix = d.folder + QStringLiteral("UserDengColor_");
    return d;
}

DataPaths DataPaths::current() {
    // GenericDataLocation honours $XDG_DATA_HOME and falls back to ~/.local/share; on Windows
    // it is the per-user local application-data folder.
    return forDataHome(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

bool DataPaths::ensureFolder() const {
    // mkpath also returns true when the folder already exists, so repeated calls do no harm.
    return QDir().mkpath(folder);
}

std::filesystem::path toPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // encodeName gives the bytes Qt itself uses for file names, so both libraries reach the same
    // file.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

} // namespace tavrix::platform
