// The paths the program builds once at start from the folder of its own executable.
//
// Skins, help pages, the package folder and the language files live beside the executable,
// so an installed copy and a copy run from the build tree both find their own. Every folder
// ends with '/'; separators are '/' on every platform.
#pragma once

#include <QString>
#include <filesystem>

namespace tavrix::platform {

struct ProgramPaths {
    QString executablePath;         // full path of the running program
    QString executableName;         // file name with extension, for findRunningInstance
    QString programFolder;          // folder of the executable, ending with '/'
    QString helpFolder;             // program folder + "Help/"
    QString skinFolder;             // program folder + "Skins/"
    QString mainSkinFile;           // skin folder + "Main.ini"
    QString settingsFile;           // skin folder + "peizhi.ini"
    QString userModeTemplatePrefix; // skin folder + "UserDengColor_" (the template is number 3)
    QString profileSkinFile;        // skin folder + "Profile.ini"
    QString updateSkinFile;         // skin folder + "UpdateDlg.ini"
    QString compositeSkinFile;      // skin folder + "Composite.ini"
    QString packageFolder;    // program folder + "Package" (no trailing '/', as the dialog adds it)
    QString companionProgram; // program folder + "HostAgent" (".exe" on Windows)

    // Paths for a program at `executablePath` (made absolute and cleaned).
    static ProgramPaths forExecutable(const QString& executablePath);
    // Paths of the running program (needs a QCoreApplication).
    static ProgramPaths current();

    // The program folder for the model code's file functions.
    std::filesystem::path programFolderPath() const;
};

// The per-user data folder: $XDG_DATA_HOME/ZM402LX (default ~/.local/share/ZM402LX), with '/'.
struct DataPaths {
    QString folder;         // ends with '/'
    QString settingsFile;   // folder + "wskb.ini"
    QString userModePrefix; // folder + "UserDengColor_"

    static DataPaths forDataHome(const QString& dataHome);
    static DataPaths current();
    // Creates the folder (and its parents) when missing; false when it cannot be made.
    bool ensureFolder() const;
};

// QString <-> std::filesystem::path without going through the local 8-bit encoding.
std::filesystem::path toPath(const QString& path);
QString fromPath(const std::filesystem::path& path);

} // namespace tavrix::platform
