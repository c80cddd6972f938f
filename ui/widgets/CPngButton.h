// The image button every push button of the program is made of: the keys of the on-screen
// keyboard, the profile, report-rate, Flip, lock and title-bar buttons, OK, Cancel and Apply.
//
// A button does not own pictures of its own size. Its window loads one full-window picture per
// state and every button shows, for its state, the part of that picture under its own
// rectangle; the skin thus decides every pixel and a button only decides which picture is due.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QTimer>
#include <functional>

namespace tavrix {

// The picture a button shows. The key-display faces stand for the two pictures of the
// marked/unmarked display of the switch mode.
enum class ButtonFace { Normal, Hover, Pressed, Disabled, Chosen, KeyDisplayA, KeyDisplayB };

// Which of the five text colours goes with a face (the key-display faces use the normal one).
enum class TextColourRole { Normal, Hover, Pressed, Disabled, Chosen };

struct ButtonStateInput {
    bool enabled = true;
    bool keyDisplayMode = false;
    bool keyDisplayFlag = false;
    bool pressed = false;
    bool hover = false;
    bool chosen = false;
};

// Disabled wins over everything; the key-display mode over pressed, hover and chosen; then
// pressed, hover, chosen, normal in that order.
ButtonFace chooseButtonFace(const ButtonStateInput& state);
TextColourRole textColourRoleOf(ButtonFace face);

// The outline level kept with the outline; it is not used for drawing. Switching the outline
// on clamps it into 0..100, switching it off keeps what the caller gave.
int storedOutlineLevel(int level, bool on);

// One full-window picture per state; a picture of the button's own size is that state's face
// already cut out (drawn without the offset).
struct ButtonPictures {
    QPixmap normal;
    QPixmap hover;
    QPixmap pressed;
    QPixmap disabled;
    QPixmap chosen;
};

class CPngButton : public QAbstractButton {
    Q_OBJECT
public:
    // Called at the end of every paint, with the painter still open, so an owner can draw
    // marks on top (the assigned mark of a key, for example). `normalImageDrawn` is true when
    // the picture of this paint was the normal-state one.
    using AfterDraw =
        std::function<void(CPngButton& button, QPainter& painter, bool normalImageDrawn)>;

    static constexpr int kTooltipDelayMs = 300;
    static constexpr int kOutlinePenWidth = 2;

    explicit CPngButton(QWidget* parent = nullptr);
    ~CPngButton() override;

    void setImages(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                   const QPixmap& disabled, const QPixmap& chosen, bool redraw = true);
    void setImages(const ButtonPictures& pictures, bool redraw = true);
    const ButtonPictures& images() const { return m_pictures; }

    // While `modeOn`, the button shows `imageB` if `flag` is set and `imageA` otherwise, in
    // place of its hover, pressed, chosen and normal pictures (a disabled button still shows
    // its disabled picture).
    void setKeyDisplayImages(const QPixmap& imageA, const QPixmap& imageB, bool modeOn, bool flag,
                             bool redraw = true);
    bool keyDisplayMode() const { return m_keyDisplayMode; }
    bool keyDisplayFlag() const { return m_keyDisplayFlag; }

    // Where this button's part starts within the full-window pictures.
    void setImageOffset(int x, int y, bool redraw = true);
    QPoint imageOffset() const { return m_offset; }

    void setChosen(bool on, bool redraw = true);
    bool isChosen() const { return m_chosen; }

    // Outline mode: the button is framed by a 2-pixel rectangle in `colour` (used by the
    // lighting preview, which recolours every key twenty times a second).
    void setOutline(const QColor& colour, int level, bool on, bool redraw = true);
    bool outlineOn() const { return m_outlineOn; }
    QColor outlineColour() const { return m_outlineColour; }
    int outlineLevel() const { return m_outlineLevel; }

    // `layoutFlags` are Qt::Alignment and Qt::TextFlag values; the default centres one line.
    void setTextStyle(bool on, int pointSize, const QString& face, const QColor& normal,
                      const QColor& hover, const QColor& pressed, const QColor& disabled,
                      const QColor& chosen, int layoutFlags = Qt::AlignCenter | Qt::TextSingleLine);
    void setTextMargins(int left, int top, int right, int bottom);
    // Angle in tenths of a degree, counter-clockwise; `heavy` draws the text in black weight.
    void setTextRotation(int tenthsOfDegree, bool heavy);
    bool textOn() const { return m_textOn; }
    QColor textColour(TextColourRole role) const;
    QFont captionFont() const;

    // The tooltip pops up 300 ms after the pointer enters the button, while it is active.
    void setTooltip(const QString& text, bool active);
    QString tooltipText() const { return m_tooltipText; }
    bool tooltipActive() const { return m_tooltipActive; }

    void setAfterDraw(AfterDraw callback);

    bool isHovered() const { return m_hover; }
    ButtonFace currentFace() const;
    QSize sizeHint() const override;

signals:
    // Emitted when the delayed tooltip is popped up.
    void tooltipShown(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    const QPixmap& pictureFor(ButtonFace face) const;
    void maybeUpdate(bool redraw);
    void popUpTooltip();
    void setHover(bool on);

    ButtonPictures m_pictures;
    QPixmap m_keyDisplayA;
    QPixmap m_keyDisplayB;
    bool m_keyDisplayMode = false;
    bool m_keyDisplayFlag = false;
    QPoint m_offset;
    bool m_chosen = false;
    bool m_hover = false;

    bool m_outlineOn = false;
    QColor m_outlineColour;
    int m_outlineLevel = 0;

    bool m_textOn = false;
    int m_pointSize = 8;
    QString m_fontFace = QStringLiteral("Tahoma Unicode MS");
    QColor m_textColours[5];
    int m_layoutFlags = Qt::AlignCenter | Qt::TextSingleLine;
    QMargins m_textMargins;
    int m_rotation = 0;
    bool m_heavy = false;

    QString m_tooltipText;
    bool m_tooltipActive = false;
    QTimer m_tooltipTimer;

    AfterDraw m_afterDraw;
};

} // namespace tavrix
