// The assignment dialog: what one key of the current profile does (another key or a mouse
// function captured from the real keyboard, a macro, a media function, a keyboard function, or
// its default), and the place where macros are made, recorded and edited.
//
// The widgets only show the edit state (`CompositeEdit`, plain C++) and hand it their events;
// the keyboard grab and the recording filter are `CompositeInput`'s. Nothing reaches the
// keyboard from here: Apply stores into the profile store and tells the main window, whose own
// Apply sends.
#pragma once

#include "keys/widgets/CompositeInput.h"
#include "macros/CompositeEdit.h"
#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/CPngButton.h"

#include <QPointer>
#include <array>
#include <atomic>
#include <map>

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace tavrix {

class ColorStatic;

class Tavrix_DlgComposite : public CBaseDialog {
    Q_OBJECT
public:
    // `layoutPath` is Composite.ini in the skin folder.
    Tavrix_DlgComposite(const QString& layoutPath, CompositeStore& store, Prompts& prompts,
                        const TextLookup& texts, SettingsStore& settings,
                        QWidget* parent = nullptr);
    ~Tavrix_DlgComposite() override;

    // Loads the page pictures and lays out every control. False, with `error` naming the
    // picture, when one is missing: the program cannot draw the dialog.
    bool initDialog(QString& error);

    // Loads the record of `row` and places the dialog beside the button (global rectangle) the
    // person clicked; `buttonId` 1143 (the ninth G key) opens it for macros only, centred.
    void prepare(KeyRow row, int buttonId, const QRect& buttonGlobal);
    // prepare, then run modally.
    int openFor(KeyRow row, int buttonId, const QRect& buttonGlobal);

    // How many assignment dialogs are open; profile switching waits while any is.
    static int openCount() { return s_openCount.load(); }

    // The on-screen keyboard program to start (empty: the first known one found on PATH).
    void setOnScreenKeyboardProgram(const QString& program) { oskProgram_ = program; }

    // The keyboard went away: every grab and filter goes, and the dialog closes as Cancel.
    void keyboardGone();

    void runCommand(int id);
    void applyLanguage();

    CompositeEdit& edit() { return edit_; }
    const CompositeInput& input() const { return *input_; }
    QWidget* control(int id) const;
    int openerButton() const { return buttonId_; }

signals:
    // Apply stored the record of `row`: the main window redraws its key buttons and enables
    // its own Apply.
    void applied(int row);
    // The dialog closed; the opening key button takes its normal pictures again.
    void closed(int buttonId);

public slots:
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOutControls();
    void connectControls();
    void refresh();
    void refreshMacroCombo();
    void refreshActionRows();
    void updateInput();
    // False when the keyboard cannot hold the assignment (the person has been told).
    bool apply();
    void toggleRecording();
    void startOnScreenKeyboard();
    void focusPageInput();
    void editActionCell(int row, int column);
    void onMacroNameEdited(const QString& text);
    QString text(const char* key) const;
    QString keyText(KeyCode code) const;
    template <typename T> T* make(int id, const char* skinKey);

    CompositeEdit edit_;
    Prompts& prompts_;
    const TextLookup& texts_;
    CompositeInput* input_ = nullptr;
    QString oskProgram_;
    int buttonId_ = 0;
    bool counted_ = false;

    std::map<int, QWidget*> controls_;
    // Picture sets: key, macro, macro2, media, function.
    std::array<ButtonPictures, 5> pictures_;
    bool picturesLoaded_ = false;

    CPngButton* pagePicture_ = nullptr;
    CPngButton* record_ = nullptr;
    QLineEdit* captured_ = nullptr;
    QRadioButton* keyboardRadio_ = nullptr;
    QRadioButton* mouseRadio_ = nullptr;
    QComboBox* mouseList_ = nullptr;
    QComboBox* macroList_ = nullptr;
    QTableWidget* actions_ = nullptr;
    QSpinBox* playCount_ = nullptr;
    QListWidget* mediaList_ = nullptr;
    QListWidget* functionList_ = nullptr;
    QPointer<QWidget> cellEditor_;

    static std::atomic<int> s_openCount;
};

} // namespace tavrix
