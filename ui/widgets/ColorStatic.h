// A label drawn in its own text colour on whatever lies behind it (the skin picture of its
// window), used for the captions of the lighting panel and of the backup dialog.
#pragma once

#include <QColor>
#include <QLabel>

namespace tavrix {

class ColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit ColorStatic(QWidget* parent = nullptr);
    explicit ColorStatic(const QString& text, QWidget* parent = nullptr);

    // Every setter redraws at once.
    void setTextColour(const QColor& colour);
    QColor textColour() const { return m_textColour; }

    // An invalid colour (the default) leaves the label transparent.
    void setBackground(const QColor& colour);
    QColor background() const { return m_background; }

    // Height of the font in pixels.
    void setFontHeight(int pixels);
    int fontHeight() const;

private:
    void applyPalette();

    QColor m_textColour{0xFF, 0xFF, 0xFF};
    QColor m_background;
};

} // namespace tavrix
