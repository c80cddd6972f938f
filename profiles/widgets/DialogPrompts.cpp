/*
 * Puts the dialogs' questions to the person with Qt's own modal boxes; each call blocks until it
 * is answered and returns a plain value.
 */
#include "profiles/widgets/DialogPrompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace tavrix {

void QtDialogPrompts::message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QString(), text, QMessageBox::Ok);
}

bool QtDialogPrompts::ask(QWidget* parent, const QString& text) {
    // No is the default button and also the answer when the box is dismissed with Esc, so only an
    // explicit Yes gives true.
    return QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogPrompts::chooseFile(QWidget* parent, const FileChoice& choice) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!choice.filters.isEmpty()) dialog.setNameFilters(choice.filters);
    if (!choice.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(choice.defaultSuffix);
    // AllDirs lists folders whatever the name filters say, so the person can still move around.
    if (choice.executablesOnly)
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
    const QFileInfo proposed(choice.proposed);
    // An explicit folder wins. Without one, a bare proposal such as "*.fwc" resolves to the
    // process's current folder.
    const QString folder = !choice.folder.isEmpty() ? choice.folder : proposed.absolutePath();
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    // A wildcard is a filter, not a name to offer.
    if (!proposed.fileName().contains(QLatin1Char('*'))) dialog.selectFile(proposed.fileName());
    // Cancel gives an empty string, which callers take as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace tavrix
