// How the profile manager and the update dialog speak to the person: OK boxes and the file
// dialogs. The windows use the Qt ones; tests put a recording stand-in in their place, so a
// dialog is driven without a nested event loop waiting for a click.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tavrix {

struct FileChoice {
    bool save = false;            // a file to write (with an overwrite question) or to open
    QString proposed;             // the proposed path or name (may hold a wildcard, "*.fwc")
    QString folder;               // the folder the dialog starts in; empty: the proposed path's
    QStringList filters;          // "(*.fwc)", "(*)": the first one is selected
    QString defaultSuffix;        // added to a chosen name that has no extension, e.g. "fwc"
    bool executablesOnly = false; // list only files the user may run (and folders)
};

class DialogPrompts {
public:
    virtual ~DialogPrompts() = default;
    // An error, a limit or a result, with an OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // The chosen path, empty when the person cancelled.
    virtual QString chooseFile(QWidget* parent, const FileChoice& choice) = 0;
    // A Yes/No question whose default is No; true for Yes.
    virtual bool ask(QWidget* parent, const QString& text) = 0;
};

// Message boxes and the toolkit's own file dialog (never the desktop's: the executable filter
// needs the toolkit's dialog).
class QtDialogPrompts final : public DialogPrompts {
public:
    void message(QWidget* parent, const QString& text) override;
    QString chooseFile(QWidget* parent, const FileChoice& choice) override;
    bool ask(QWidget* parent, const QString& text) override;
};

} // namespace tavrix
