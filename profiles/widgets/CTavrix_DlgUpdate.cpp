/*
 * Takes the person from a chosen updater program to a running one: backup, boot frame, start. The
 * stages run through update, afterBackup, sendBootFrame and afterBootFrame; each keyboard service
 * reports through a callback that is queued to the application's thread, and the next stage runs
 * only if the dialog still exists. The chosen path lives in one variable shared by all instances,
 * while the chain carries its own copy of the program to start. prepare must have succeeded before
 * run opens the dialog.
 */
#include "profiles/widgets/CTavrix_DlgUpdate.h"

#include "base/TextFormat.h"
#include "base/TextLookup.h"
#include "platform/ProgramPaths.h"
#include "profiles/widgets/DialogPictureCache.h"
#include "profiles/widgets/DialogPrompts.h"
#include "ui/IniFile.h"
#include "ui/SkinLayout.h"
#include "ui/widgets/ColorStatic.h"
#include "ui/widgets/SkinControls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <span>

namespace tavrix {

namespace {

// Ties a control id to its key in the skin layout. prepare makes one button per row and then
// connects by id, so each id connected there needs a row here.
struct ButtonRow {
    int id;
    const char* skinKey;
};
constexpr ButtonRow kButtons[] = {
    {CTavrix_DlgUpdate::kIdCancelUpdate, "CONTROL_CUPButton"},
    {CTavrix_DlgUpdate::kIdUpdate, "CONTROL_UPButton"},
    {CTavrix_DlgUpdate::kIdOpen, "CONTROL_OPENButton"},
    {CTavrix_DlgUpdate::kIdBackup, "CONTROL_BACKUPButton"},
};
constexpr const char* kPathSkinKey = "CONTROL_UPStatic";
constexpr const char* kComboSkinKey = "CONTROL_UPCombox";
constexpr const char* kPictureFiles[] = {"update_normal.jpg", "update_over.jpg"};

// One cache serves every instance, built at the first call, so opening further dialogs of the same
// skin folder reads no files.
DialogPictureCache& buttonPictures() {
    // The normal picture for the normal state, the other one for every other state.
    static DialogPictureCache pictures({kPictureFiles, [](std::span<const QPixmap> p) {
                                            // The indexes follow the order of kPictureFiles: p[0]
                                            // is update_normal.jpg and p[1] is update_over.jpg.
                                            // Reordering that list would swap the states.
                                            return ButtonPictures{p[0], p[1], p[1], p[1], p[1]};
                                        }});
    return pictures;
}
// Empty means that nothing is chosen. The path survives a closed dialog and a failed boot frame;
// cancelUpdate and a boot frame that went out clear it.
QString gPendingUpdatePath;

} // namespace

// An empty path and one that no longer exists both give Missing. A folder does exist, so it passes
// that test and ends as NotRunnable, which gives the person a different message.
UpdaterCheck checkUpdaterProgram(const QString& path) {
    if (path.isEmpty()) return UpdaterCheck::Missing;
    const QFileInfo file(path);
    if (!file.exists()) return UpdaterCheck::Missing;
    // A folder, a device or a file without the execute bit for this user would fail only after
    // the keyboard had already left its normal mode.
    if (!file.isFile() || !file.isExecutable()) return UpdaterCheck::NotRunnable;
    return UpdaterCheck::Ok;
}

CTavrix_DlgUpdate::CTavrix_DlgUpdate(const QString& layoutPath, QString packageFolder,
                                     const TextLookup& texts, DialogPrompts& prompts,
                                     UpdateDialogServices services, QWidget* parent)
    : CBaseDialog(layoutPath, parent), packageFolder_(std::move(packageFolder)), texts_(texts),
      prompts_(prompts), services_(std::move(services)) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("Tavrix firmware update"));
    setWindowModality(Qt::ApplicationModal);
}

QString CTavrix_DlgUpdate::pendingUpdatePath() {
    return gPendingUpdatePath;
}

void CTavrix_DlgUpdate::setPendingUpdatePath(const QString& path) {
    gPendingUpdatePath = path;
}

int CTavrix_DlgUpdate::pictureLoads() {
    return buttonPictures().loads();
}

QString CTavrix_DlgUpdate::text(const char* key) const {
    return QString::fromStdString(texts_.text(key));
}

CPngButton* CTavrix_DlgUpdate::button(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

// A second call returns at once, so the controls are never made twice. Both steps that can fail
// come before the first control is created, so a failure leaves no half-built dialog.
bool CTavrix_DlgUpdate::prepare(QString& error) {
    if (prepared_) return true;
    if (!initSkin()) {
        error = QStringLiteral("cannot load the update dialog picture or its mask named in %1")
                    .arg(layoutPath());
        return false;
    }
    const ButtonPictures* pictures = buttonPictures().pictures(*this, error);
    if (!pictures) return false;

    const CIniFile layout(platform::toPath(layoutPath()));
    // Light text on the skin's dark path field.
    path_ = new ColorStatic(this);
    path_->setObjectName(QString::fromLatin1(kPathSkinKey));
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    placeRect(*path_, layoutRect(layout, kSkinButtonSection, kPathSkinKey));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QString::fromLatin1(kComboSkinKey));
    placeRect(*combo_, layoutRect(layout, kSkinButtonSection, kComboSkinKey));
    combo_->hide();
    for (const ButtonRow& row : kButtons) {
        auto* b = new CPngButton(this);
        b->setObjectName(QString::fromLatin1(row.skinKey));
        placeImageButton(*b, layoutImageButton(layout, kSkinButtonSection, row.skinKey), *pictures);
        buttons_[row.id] = b;
    }
    connect(button(kIdOpen), &QAbstractButton::clicked, this, &CTavrix_DlgUpdate::chooseUpdater);
    connect(button(kIdUpdate), &QAbstractButton::clicked, this, &CTavrix_DlgUpdate::update);
    connect(button(kIdCancelUpdate), &QAbstractButton::clicked, this,
            &CTavrix_DlgUpdate::cancelUpdate);
    connect(button(kIdBackup), &QAbstractButton::clicked, this, &CTavrix_DlgUpdate::backup);
    prepared_ = true;
    return true;
}

int CTavrix_DlgUpdate::run() {
    // An unprepared dialog has no controls to show, and a visible one must not enter a second
    // modal loop.
    if (!prepared_ || isVisible()) return QDialog::Rejected;
    showPendingPath();
    return exec();
}

void CTavrix_DlgUpdate::showPendingPath() {
    // The label exists only after prepare, but public commands such as cancelUpdate can get here
    // earlier.
    if (!path_) return;
    path_->setText(gPendingUpdatePath);
    path_->setToolTip(gPendingUpdatePath);
    repaint();
}

void CTavrix_DlgUpdate::chooseUpdater() {
    FileChoice choice;
    choice.folder = packageFolder_;
    choice.proposed = packageFolder_ + QStringLiteral("/*");
    choice.filters = {QStringLiteral("(*)")};
    choice.executablesOnly = true;
    const QString chosen = prompts_.chooseFile(this, choice);
    // The updater is started from the package folder, whatever the person did in the dialog.
    if (QFileInfo(packageFolder_).isDir()) QDir::setCurrent(packageFolder_);
    // QtDialogPrompts gives an empty string on Cancel, so a cancelled choice also replaces an
    // earlier path, and the next Update answers that there is no file.
    gPendingUpdatePath = chosen;
    showPendingPath();
}

void CTavrix_DlgUpdate::update() {
    switch (checkUpdaterProgram(gPendingUpdatePath)) {
    case UpdaterCheck::Missing:
        prompts_.message(this, QString::fromUtf8(kUpdateNoFileText));
        return;
    case UpdaterCheck::NotRunnable:
        // Nothing has been sent: the keyboard stays as it is and the path stays for a retry.
        prompts_.message(this, QString::fromUtf8(kUpdateCannotRunText));
        return;
    case UpdaterCheck::Ok:
        break;
    }
    // A copy, because the shared path can change while the services work. The program that passed
    // the check is the one that gets started.
    const QString program = gPendingUpdatePath;
    // Forgets the backup of an earlier attempt. If that one was written but its boot frame failed,
    // and this backup fails too, the old file would otherwise be announced as the new one.
    backupPath_.clear();
    // Without the service the backup counts as failed, so the person is still asked before the
    // keyboard is handed over.
    if (!services_.backupKeyboard) {
        afterBackup(QString(), false, program);
        return;
    }
    // An update may erase the keyboard's configuration: it is saved before the keyboard is
    // handed over, and the person decides whether to go on when that failed.
    setWorking(true);
    // The callback may come from any thread and after the dialog is gone. The guarded pointer is
    // therefore tested only inside the queued call, on the thread where the dialog lives.
    QPointer<CTavrix_DlgUpdate> self(this);
    services_.backupKeyboard([self, program](std::string path, bool written) {
        QMetaObject::invokeMethod(
            qApp,
            [self, program, path = QString::fromStdString(path), written] {
                if (self) self->afterBackup(path, written, program);
            },
            Qt::QueuedConnection);
    });
}

void CTavrix_DlgUpdate::afterBackup(const QString& backup, bool written, const QString& program) {
    setWorking(false);
    // Answering No ends the chain with nothing sent and the pending path kept.
    if (!written) {
        const std::string question = formatWithString(
            text("UPDATE_BACKUP_FAILED_ASK").toStdString(), backup.toStdString(), 4096);
        if (!prompts_.ask(this, QString::fromStdString(question))) return;
    } else {
        backupPath_ = backup;
    }
    sendBootFrame(program);
}

void CTavrix_DlgUpdate::sendBootFrame(const QString& program) {
    // A missing service is reported as 0 bytes sent, which takes the failure branch of
    // afterBootFrame.
    if (!services_.enterBootMode) {
        afterBootFrame(0, program);
        return;
    }
    // afterBackup has just enabled the buttons again, so they are locked anew for this stage.
    setWorking(true);
    QPointer<CTavrix_DlgUpdate> self(this);
    services_.enterBootMode([self, program](int sent) {
        QMetaObject::invokeMethod(
            qApp,
            [self, program, sent] {
                if (self) self->afterBootFrame(sent, program);
            },
            Qt::QueuedConnection);
    });
}

// Locks or frees all buttons together. Each stage that locks them relies on its callback to free
// them, so a service that never calls back leaves them disabled.
void CTavrix_DlgUpdate::setWorking(bool on) {
    working_ = on;
    for (const auto& [id, b] : buttons_)
        b->setEnabled(!on);
}

void CTavrix_DlgUpdate::afterBootFrame(int sent, const QString& program) {
    setWorking(false);
    // The library's write gives the number of bytes sent; 0 or less means nothing went out.
    if (sent <= 0) {
        // The pending path is kept, so Update can be pressed again without a new choice.
        prompts_.message(this, QString::fromUtf8(kUpdateNoBootModeText));
        return;
    }
    // A missing service counts as not started and leads to the replug hint below, since the boot
    // frame is already out.
    const bool started = services_.startProgram && services_.startProgram(program);
    // The choice is used up whether or not the program started; another attempt needs a new one.
    gPendingUpdatePath.clear();
    showPendingPath();
    if (started) {
        // The dialog's work is done once the updater runs; the backup is named after it
        // closed, over the window that opened it.
        if (isVisible()) reject();
        // Empty when the person went on after a failed backup, so only a file that was written is
        // named.
        if (!backupPath_.isEmpty())
            prompts_.message(parentWidget(), QString::fromStdString(formatWithString(
                                                 text("UPDATE_BACKUP_WRITTEN").toStdString(),
                                                 backupPath_.toStdString(), 4096)));
        return;
    }
    // The keyboard already waits in boot mode; say how to get it back.
    prompts_.message(this, QString::fromUtf8(kUpdateCannotRunText) + QLatin1Char('\n') +
                               text("UPDATE_REPLUG_HINT"));
}

// Clears the shared path before closing, so the choice is forgotten for every instance.
void CTavrix_DlgUpdate::cancelUpdate() {
    gPendingUpdatePath.clear();
    showPendingPath();
    reject();
}

void CTavrix_DlgUpdate::backup() {
    FileChoice choice;
    choice.save = true;
    choice.proposed = QStringLiteral("*.fwc");
    choice.filters = {QStringLiteral("(*.fwc)"), QStringLiteral("(*)")};
    choice.defaultSuffix = QStringLiteral("fwc");
    QString path = prompts_.chooseFile(this, choice);
    if (path.isEmpty()) return;
    // Covers a name that comes back from the prompt without a suffix: "board" becomes "board.fwc",
    // while "board.bin" stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".fwc");
    if (!services_.writeBackup) {
        prompts_.message(this, QString::fromUtf8(kBackupFailedText));
        return;
    }
    setWorking(true);
    // Same hand-over as in update: if the dialog is destroyed meanwhile, only the closing message
    // is dropped.
    QPointer<CTavrix_DlgUpdate> self(this);
    services_.writeBackup(platform::toPath(path).string(), [self](bool written) {
        QMetaObject::invokeMethod(
            qApp,
            [self, written] {
                if (!self) return;
                self->setWorking(false);
                self->prompts_.message(
                    self, QString::fromUtf8(written ? kBackupDoneText : kBackupFailedText));
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavrix
