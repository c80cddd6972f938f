/*
 * Turns a person's choice in the drop-down into the stored message, emitted from the event loop
 * and not from inside the activation.
 */
#include "ui/widgets/CComboBox4ListCtrl.h"

namespace tavrix {

CComboBox4ListCtrl::CComboBox4ListCtrl(QWidget* parent) : QComboBox(parent) {
    // Only the person's choices notify; the owner filling or setting the list does not.
    connect(this, &QComboBox::activated, this, &CComboBox4ListCtrl::onActivated);
}

void CComboBox4ListCtrl::setNotification(quint32 message, quintptr wParam, qintptr lParam) {
    m_hasNotification = true;
    m_message = message;
    m_wParam = wParam;
    m_lParam = lParam;
}

void CComboBox4ListCtrl::clearNotification() {
    m_hasNotification = false;
    m_message = 0;
    m_wParam = 0;
    m_lParam = 0;
}

void CComboBox4ListCtrl::onActivated(int) {
    if (!m_hasNotification) return;
    // Copied now, so clearing or replacing the notification before the queued call runs does not
    // change this one. With `this` as context, Qt drops the call if the control is destroyed
    // first.
    const quint32 message = m_message;
    const quintptr wParam = m_wParam;
    const qintptr lParam = m_lParam;
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { emit messagePosted(message, wParam, lParam); },
        Qt::QueuedConnection);
}

} // namespace tavrix
