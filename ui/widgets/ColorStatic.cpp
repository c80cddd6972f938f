/*
 * A label whose text and background colours live in members and reach the screen through the
 * palette. Each colour setter stores its value and calls applyPalette(), which rebuilds both
 * entries.
 */
#include "ui/widgets/ColorStatic.h"

namespace tavrix {

ColorStatic::ColorStatic(QWidget* parent) : ColorStatic(QString(), parent) {}

ColorStatic::ColorStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    applyPalette();
}

void ColorStatic::applyPalette() {
    QPalette p = palette();
    // The same colour in every group: a skinned caption does not grey out with its window.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, m_textColour);
        if (m_background.isValid()) p.setColor(group, QPalette::Window, m_background);
    }
    setPalette(p);
    // After a background is cleared its old colour stays in the palette, but without the fill it
    // is not painted.
    setAutoFillBackground(m_background.isValid());
    update();
}

void ColorStatic::setTextColour(const QColor& colour) {
    m_textColour = colour;
    applyPalette();
}

void ColorStatic::setBackground(const QColor& colour) {
    m_background = colour;
    applyPalette();
}

void ColorStatic::setFontHeight(int pixels) {
    // QFont accepts only pixel sizes above zero.
    if (pixels <= 0) return;
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
    update();
}

int ColorStatic::fontHeight() const {
    // Gives -1 while the font's size is set in points.
    return font().pixelSize();
}

} // namespace tavrix
