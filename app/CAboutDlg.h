// The About box: program name and version, the copyright line, the web link. Modeless; the
// main window closes it when the keyboard goes and at shutDown.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavrix {
class LanguageTexts;
}

namespace tavrix::app {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    inline static constexpr int kIdLink = 1124;
    inline static constexpr int kIdCopyright = 1205;
    inline static constexpr int kIdIntroduction = 1206;

    CAboutDlg(const LanguageTexts& texts, QString webLink, QWidget* parent = nullptr);

    // The LANG message: title, the two texts and the OK button from the language file.
    void applyLanguage(int languageIndex);

    QString linkAddress() const { return link_; }
    QLabel* label(int id) const;
    QPushButton* okButton() const { return ok_; }

signals:
    void helpRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    const LanguageTexts& texts_;
    QString link_;
    QLabel* introduction_ = nullptr;
    QLabel* copyright_ = nullptr;
    QLabel* linkLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tavrix::app
