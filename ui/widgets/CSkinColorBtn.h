// The colour pickers of the lighting panel: a swatch of the current colour with a drop-down
// arrow beside it. A click opens a palette of colours in ten columns with an "other" entry
// that opens the full colour dialog. A picker nobody has chosen a colour on yields its
// automatic colour.
#pragma once

#include "ui/widgets/ColourPalettePopup.h"

#include <QAbstractButton>
#include <QColor>
#include <QColorDialog>
#include <QList>
#include <QPointer>
#include <QPolygon>

namespace tavrix {

// Where the parts of a colour picker lie within its rectangle: the swatch over the left half
// plus five pixels, the arrow box over the rest, and the drop-down triangle near the right edge.
struct ColourButtonParts {
    QRect swatch;
    QRect arrowBox;
    QPolygon arrow;
};
ColourButtonParts colourButtonParts(const QRect& bounds);

class CSkinColorBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit CSkinColorBtn(QWidget* parent = nullptr);

    // The chosen colour, or the automatic colour while none is chosen.
    QColor colour() const;
    // An invalid colour clears the choice, so the picker shows its automatic colour again.
    void setColour(const QColor& colour);
    bool hasChosenColour() const { return m_chosen.isValid(); }

    void setAutomaticColour(const QColor& colour);
    QColor automaticColour() const { return m_automatic; }

    void setColumns(int columns);
    int columns() const { return m_columns; }
    // Gives the palette its "other" entry, which opens the full colour dialog.
    void enableOtherButton(const QString& caption);
    QString otherCaption() const { return m_otherCaption; }
    void setPaletteColours(const QList<QColor>& colours);
    const QList<QColor>& paletteColours() const { return m_paletteColours; }
    static QList<QColor> defaultPaletteColours();

    // The arrow box and the triangle (the swatch frame follows the desktop's button face).
    void setArrowBoxColour(const QColor& colour);
    void setArrowColour(const QColor& colour);

    // The open pop-up or colour dialog, if any (tests and the gallery look at them).
    ColourPalettePopup* palettePopup() const { return m_popup; }
    QColorDialog* colourDialog() const { return m_dialog; }

    QSize sizeHint() const override;

public slots:
    void showPalette();

signals:
    // The person picked a colour, from the palette or from the colour dialog.
    void colourChosen(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QColor& colour);
    void openColourDialog();

    QColor m_chosen;
    QColor m_automatic{Qt::black};
    int m_columns = 10;
    QString m_otherCaption;
    QList<QColor> m_paletteColours;
    QColor m_arrowBoxColour{148, 146, 139};
    QColor m_arrowColour{Qt::black};
    QPointer<ColourPalettePopup> m_popup;
    QPointer<QColorDialog> m_dialog;
};

} // namespace tavrix
