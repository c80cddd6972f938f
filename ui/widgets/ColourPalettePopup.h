// The pop-up palette of the colour pickers (CSkinColorBtn): colours in cells with an "other"
// entry below them that asks for the full colour dialog.
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

namespace tavrix {

// The pop-up palette. Cells are laid out in rows of `columns()`; the "other" entry spans the
// row below them. Arrow keys move, Enter or Space picks, Escape closes.
class ColourPalettePopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kOtherIndex = -2;
    static constexpr int kNoCell = -1;

    ColourPalettePopup(const QList<QColor>& colours, int columns, const QString& otherCaption,
                       QWidget* parent);

    // The cell under a point of the pop-up: a palette index, kOtherIndex or kNoCell.
    int cellAt(const QPoint& point) const;
    QRect cellRect(int index) const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QList<QColor>& colours() const { return m_colours; }
    int columns() const { return m_columns; }
    QSize sizeHint() const override;

signals:
    void colourPicked(const QColor& colour);
    void otherRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(int index);
    int rows() const;

    QList<QColor> m_colours;
    int m_columns;
    QString m_otherCaption;
    int m_current = 0;
};

} // namespace tavrix
