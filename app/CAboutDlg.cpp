#include "app/CAboutDlg.h"

#include "platform/ShellOpen.h"
#include "ui/LanguageTexts.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrix::app {

// The texts are kept by reference, so that object must outlive the box.
CAboutDlg::CAboutDlg(const LanguageTexts& texts, QString webLink, QWidget* parent)
    : QDialog(parent), texts_(texts), link_(std::move(webLink)) {
    // Closing by OK, Escape or reject() deletes the box, so a holder must not keep a plain pointer
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Tavrix %1").arg(QStringLiteral(TAVRIX_VERSION)), this);
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    name->setFont(big);
    introduction_ = new QLabel(this);
    introduction_->setWordWrap(true);
    copyright_ = new QLabel(this);
    linkLabel_ = new QLabel(this);
    // The address comes from a skin file: shown as text, opened only through the checked
    // opener, never as rich text that could carry other links.
    linkLabel_->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(link_.toHtmlEscaped()));
    linkLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The href is a bare "#", so the signal's argument is of no use; the address comes from link_.
    connect(linkLabel_, &QLabel::linkActivated, this, [this] { platform::openWebAddress(link_); });
    ok_ = new QPushButton(this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(introduction_),
                       static_cast<QWidget*>(copyright_), static_cast<QWidget*>(linkLabel_)})
        layout->addWidget(w);
    layout->addWidget(ok_, 0, Qt::AlignRight);
}

void CAboutDlg::applyLanguage(int languageIndex) {
    auto text = [&](const char* key) {
        return QString::fromStdString(texts_.textOf(key, languageIndex));
    };
    setWindowTitle(text("LANG_ABOUT_TITLE"));
    introduction_->setText(text("GUANYU_JIESHAO"));
    copyright_->setText(text("GUANYU_BANQUAN"));
    ok_->setText(text("LANG_ABOUT_OK"));
    // Sized to the texts of this language, whether or not the box is showing already.
    adjustSize();
}

// An id other than these three gives null, so callers must check the result.
QLabel* CAboutDlg::label(int id) const {
    switch (id) {
    case kIdIntroduction:
        return introduction_;
    case kIdCopyright:
        return copyright_;
    case kIdLink:
        return linkLabel_;
    default:
        return nullptr;
    }
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    // Passing the other keys on keeps Escape closing the box and Enter pressing the default
    // button.
    QDialog::keyPressEvent(event);
}

} // namespace tavrix::app
