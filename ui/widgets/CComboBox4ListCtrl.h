// The drop-down list used to edit one cell of a list in place. When the person changes the
// selection it posts a stored message with two stored parameters, so the list that opened it
// learns which row and column the new value belongs to.
#pragma once

#include <QComboBox>

namespace tavrix {

class CComboBox4ListCtrl : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBox4ListCtrl(QWidget* parent = nullptr);

    // Until a notification is set (a new control has none), selection changes post nothing.
    void setNotification(quint32 message, quintptr wParam, qintptr lParam);
    void clearNotification();
    bool hasNotification() const { return m_hasNotification; }

signals:
    // Posted (queued) after the person changed the selection.
    void messagePosted(quint32 message, quintptr wParam, qintptr lParam);

private:
    void onActivated(int index);

    bool m_hasNotification = false;
    quint32 m_message = 0;
    quintptr m_wParam = 0;
    qintptr m_lParam = 0;
};

} // namespace tavrix
