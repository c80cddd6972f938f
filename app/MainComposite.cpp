/*
 * Opens the assignment dialog for a clicked on-screen key and carries its outcome back to the
 * device side. Once attach has registered the click target, the first click builds the dialog and
 * later clicks reuse it. An applied assignment redraws the key buttons and marks the change as
 * pending. The click target holds a pointer to this object, so no click may arrive after its
 * destruction.
 */
#include "app/MainComposite.h"

#include "app/AppLog.h"
#include "app/CTavrixApp.h"
#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "base/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace tavrix::app {

namespace {

// The program started for the on-screen keyboard button; empty: the first known one on PATH.
constexpr std::string_view kSettingsSection = "PROFILES";
constexpr std::string_view kOnScreenKeyboardSetting = "OnScreenKeyboard";

} // namespace

MainComposite::MainComposite(CTavrixDlg& window, DeviceSide& side, Prompts& prompts,
                             const TextLookup& texts, SettingsStore& settings)
    : window_(window), side_(side), prompts_(prompts), texts_(texts), settings_(settings),
      access_(
          side.store(), [&side] { return side.shownProfile(); }, prompts, texts) {
    access_.setHeldRows([&side](KeyRow row) { return side.keyboardHoldsRow(row); });
}

MainComposite::~MainComposite() {
    cancel();
}

void MainComposite::attach() {
    side_.keyClickTargets().openAssignment = [this](KeyRow row, int buttonId, bool) {
        open(row, buttonId);
    };
}

// Before the first click there is no dialog, and a hidden one has nothing to cancel; both cases do
// nothing.
void MainComposite::cancel() {
    if (dialog_ && dialog_->isVisible()) dialog_->keyboardGone();
}

// The new dialog stays in a local until initDialog succeeds, so dialog_ is either null or ready to
// open. On failure the local is destroyed and the caller must not go on.
bool MainComposite::makeDialog() {
    if (dialog_) return true;
    auto dialog = std::make_unique<Tavrix_DlgComposite>(
        QDir(window_.skinFolder()).filePath(QStringLiteral("Composite.ini")), access_, prompts_,
        texts_, settings_, &window_);
    QString error;
    if (!dialog->initDialog(error)) {
        // Like every skin picture: without it the program cannot draw what it promises. The
        // run ends as a missing main window picture ends it, never with a silent 0.
        std::fprintf(stderr, "tavrix: %s\n", qPrintable(error));
        window_.shutDown();
        QCoreApplication::exit(kExitSkin);
        return false;
    }
    dialog->setOnScreenKeyboardProgram(
        QString::fromStdString(settings_.value(kSettingsSection, kOnScreenKeyboardSetting, "")));
    QObject::connect(dialog.get(), &Tavrix_DlgComposite::applied, &window_, [this](int) {
        side_.keySelection().refreshKeyButtons();
        side_.markPending();
    });
    dialog_ = std::move(dialog);
    return true;
}

// The button's rectangle is passed in screen coordinates: a 40 by 30 button with its corner at
// screen point (300, 200) gives (300, 200, 40, 30). An id without a control leaves the rectangle
// empty, and the dialog is still opened.
void MainComposite::open(KeyRow row, int buttonId) {
    if (!makeDialog()) return;
    QRect button;
    if (QWidget* b = window_.control(buttonId))
        button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    qCInfo(lcApp, "assignment dialog for row %d", static_cast<int>(row));
    dialog_->openFor(row, buttonId, button);
}

} // namespace tavrix::app
