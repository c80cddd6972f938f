// The firmware update dialog: the person picks an updater program from the package folder
// beside the program (Open), and Update puts the keyboard into its boot mode and starts that
// program detached; Backup writes the configuration to a backup file first.
//
// The pending update path is shared by every instance for the whole run; the button pictures
// are read from disk once per run. Before the boot frame goes out the chosen file must be a
// regular file this user may run, so the keyboard is never left in boot mode with nothing
// to update it.
#pragma once

#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/CPngButton.h"

#include <functional>
#include <map>
#include <string>

class QLabel;
class QComboBox;

namespace tavrix {

class DialogPrompts;
class TextLookup;

// Both keyboard-side services run their work off the window's thread, after whatever the
// keyboard is busy with (an Apply must not be cut by the boot frame, and the store may be
// locked by a send that waits for the window), and call `done` from any thread.
struct UpdateDialogServices {
    // Sends the boot-mode frame; `done` gets the library's send result (> 0: it went out).
    std::function<void(std::function<void(int sent)> done)> enterBootMode;
    // Writes the configuration as a backup file; `done` gets true when written.
    std::function<void(const std::string& path, std::function<void(bool written)> done)>
        writeBackup;
    // Writes a backup of the keyboard's configuration into the data folder before the boot
    // frame; `done` gets the file's path and whether it was written.
    std::function<void(std::function<void(std::string path, bool written)> done)> backupKeyboard;
    // Starts `program` detached, no arguments, no shell; true when it started.
    std::function<bool(const QString& program)> startProgram;
};

// The dialog's fixed messages.
inline constexpr const char* kUpdateNoFileText = "请选择正确的更新文件! ";
inline constexpr const char* kUpdateNoBootModeText = "无法进入Boot模式! ";
inline constexpr const char* kUpdateCannotRunText = "无法执行更新文件! ";
inline constexpr const char* kBackupDoneText = "备份成功!";
inline constexpr const char* kBackupFailedText = "备份失败,请重新备份!";

// Why a chosen updater cannot be started; checked before the keyboard is touched.
enum class UpdaterCheck { Ok, Missing, NotRunnable };
UpdaterCheck checkUpdaterProgram(const QString& path);

class CTavrix_DlgUpdate : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kIdPath = 1179;
    static constexpr int kIdCombo = 1178;
    static constexpr int kIdCancelUpdate = 1180;
    static constexpr int kIdUpdate = 1147;
    static constexpr int kIdOpen = 1181;
    static constexpr int kIdBackup = 1182;

    // `packageFolder`: program folder + "Package" (no trailing '/').
    CTavrix_DlgUpdate(const QString& layoutPath, QString packageFolder, const TextLookup& texts,
                      DialogPrompts& prompts, UpdateDialogServices services,
                      QWidget* parent = nullptr);

    // The skin, the pictures (once per run) and the layout. False, with `error` naming what is
    // missing, when a picture cannot be loaded: the owner ends the program.
    bool prepare(QString& error);
    // Modal; the result is not used.
    int run();

    void chooseUpdater(); // Open
    // Update: checks the chosen program, then sends the boot frame; the rest follows when
    // the frame has gone out (updateFinished).
    void update();
    void cancelUpdate();
    void backup();

    static QString pendingUpdatePath();
    static void setPendingUpdatePath(const QString& path);
    static int pictureLoads();

    QLabel* pathLabel() const { return path_; }
    // True while a boot frame or a backup is on its way; the buttons wait meanwhile.
    bool working() const { return working_; }
    CPngButton* button(int id) const;

private:
    void showPendingPath();
    void setWorking(bool on);
    void afterBackup(const QString& backup, bool written, const QString& program);
    void sendBootFrame(const QString& program);
    void afterBootFrame(int sent, const QString& program);
    QString text(const char* key) const;

    QString packageFolder_;
    const TextLookup& texts_;
    DialogPrompts& prompts_;
    UpdateDialogServices services_;
    QLabel* path_ = nullptr;
    QComboBox* combo_ = nullptr;
    std::map<int, CPngButton*> buttons_;
    bool prepared_ = false;
    bool working_ = false;
    QString backupPath_; // of this hand-off, named once the updater runs
};

} // namespace tavrix
