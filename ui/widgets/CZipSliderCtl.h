// The horizontal slider of the lighting panel (brightness and speed), drawn with one picture
// per position: the picture shows the whole control with its thumb, and the owner swaps it
// whenever the position changes.
//
// Keys follow the classic track bar: Left/Up one step down, Right/Down one step up, Page Up a
// page down, Page Down a page up, Home the minimum, End the maximum. The wheel moves one step
// per notch while the slider has the focus: away from the user one step down.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <optional>

namespace tavrix {

// The position a key moves the slider to, clamped to [minimum, maximum]; nothing for a key the
// slider does not handle.
std::optional<int> sliderPositionForKey(int key, int position, int minimum, int maximum,
                                        int pageStep);

// The position under x: the control's width is split into one equal cell per position, and
// points left or right of the control give the end positions.
int sliderPositionAt(int x, int width, int minimum, int maximum);

class CZipSliderCtl : public QWidget {
    Q_OBJECT
public:
    explicit CZipSliderCtl(int controlId, QWidget* parent = nullptr);

    int controlId() const { return m_controlId; }

    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setPageStep(int step);
    int pageStep() const { return m_pageStep; }

    // Moves the thumb without posting anything (the owner setting what the keyboard reported).
    void setPosition(int position);
    int position() const { return m_position; }

    // The first picture also gives the control its size; later ones are drawn at the same place.
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return m_picture; }

    QSize sizeHint() const override;

signals:
    // Posted (queued) after every change the person makes: (kMsgSliderPosition, control id,
    // new position).
    void messagePosted(quint32 message, quintptr wParam, qintptr lParam);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveByPerson(int position);

    int m_controlId;
    int m_minimum = 0;
    int m_maximum = 5;
    int m_pageStep = 10;
    int m_position = 0;
    int m_wheelRemainder = 0;
    bool m_dragging = false;
    QPixmap m_picture;
};

} // namespace tavrix
