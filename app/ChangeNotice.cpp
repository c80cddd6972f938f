/*
 * Shows a warning text through one of two outlets, a tray message or a non-modal box found again
 * by its object name, and returns without waiting for either.
 */
#include "app/ChangeNotice.h"

#include "app/AppLog.h"
#include "app/CTavrixDlg.h"

#include <QMessageBox>
#include <QSystemTrayIcon>

namespace tavrix::app {

namespace {

// A tray message stays this long where the desktop lets the program choose.
constexpr int kTrayMessageMs = 10000;

} // namespace

void showChangeNotice(CTavrixDlg& window, const QString& text) {
    qCInfo(lcApp).noquote() << "notice:" << text;
    QSystemTrayIcon* tray = window.trayIcon();
    const bool shown = window.isVisible() && !window.isMinimized();
    // A minimised window counts as not shown. Without a visible tray icon that can show messages,
    // the box is used even then, so the text is not dropped.
    if (!shown && tray && tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        tray->showMessage(window.windowTitle(), text, QSystemTrayIcon::Warning, kTrayMessageMs);
        return;
    }
    auto* box = window.findChild<QMessageBox*>(QString::fromLatin1(kChangeNoticeName));
    if (box) {
        // Whole paragraphs are compared: with "A" and "B" in the box, a second "B" adds nothing.
        if (!box->text().split(QStringLiteral("\n\n")).contains(text))
            box->setText(box->text() + QStringLiteral("\n\n") + text);
    } else {
        box = new QMessageBox(QMessageBox::Warning, window.windowTitle(), text, QMessageBox::Ok,
                              &window);
        box->setObjectName(QString::fromLatin1(kChangeNoticeName));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
    }
    box->show();
}

} // namespace tavrix::app
