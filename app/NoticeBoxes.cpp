#include "app/NoticeBoxes.h"

#include <QMessageBox>
#include <QWidget>

namespace tavrix::app {

namespace {

constexpr char kCountProperty[] = "noticeCount";

QString boxName(const QString& kind) {
    return QStringLiteral("notice:") + kind;
}

} // namespace

QMessageBox* showNotice(QWidget& window, const QString& kind, const QString& text) {
    const QString name = boxName(kind);
    for (QMessageBox* box : window.findChildren<QMessageBox*>(name, Qt::FindDirectChildrenOnly)) {
        // A closed box waits for its deletion; it is no longer the one to use.
        if (!box->isVisible()) continue;
        box->setText(text);
        box->setProperty(kCountProperty, noticeCount(*box) + 1);
        box->raise();
        return box;
    }
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, &window);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the window and the tray stay usable while the news waits to be read.
    box->setWindowModality(Qt::NonModal);
    box->setProperty(kCountProperty, 1);
    box->show();
    return box;
}

int noticeCount(const QMessageBox& box) {
    return box.property(kCountProperty).toInt();
}

} // namespace tavrix::app
