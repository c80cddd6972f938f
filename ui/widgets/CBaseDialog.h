// The base of every window of the program: a frameless dialog that shows its skin picture
// unscaled, takes its outline from a mask picture and can be dragged by any point of its
// background.
//
// The pictures are named in section "SCREEN" of the window's layout file ("Main", and "Mask"
// which defaults to "Main") and loaded from the window's skin folder.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRegion>

namespace tavrix {

// The window outline a mask picture gives: every pixel whose red, green and blue are all 255 is
// outside, every other pixel inside.
QRegion maskRegionFromImage(const QImage& mask);

// A skin picture read whole from `path` and decoded by its content (BMP, JPEG, PNG, ...), so a
// picture with the wrong extension still loads; a null image when it cannot be read or decoded.
QImage loadSkinImage(const QString& path);

// The size a skin picture's header gives, read the same way; invalid when it cannot be read.
QSize skinImageSize(const QString& path);

class CBaseDialog : public QDialog {
    Q_OBJECT
public:
    // The skin folder is the folder of the layout file.
    explicit CBaseDialog(const QString& layoutPath, QWidget* parent = nullptr);
    CBaseDialog(const QString& layoutPath, const QString& skinFolder, QWidget* parent = nullptr);

    // Reads the picture names from the layout file, loads both pictures, sizes the window to the
    // background and shapes it by the mask. False when either picture is missing or cannot be
    // decoded: the program cannot draw the window, and its owner ends it.
    bool initSkin();
    // The same from pictures already in memory (the mask may be the background itself).
    bool setSkinPictures(const QImage& background, const QImage& mask);

    const QString& layoutPath() const { return m_layoutPath; }
    const QString& skinFolder() const { return m_skinFolder; }
    // A picture of this window's skin folder; null when missing or undecodable.
    QImage loadSkinPicture(const QString& fileName) const;

    const QPixmap& backgroundPicture() const { return m_background; }
    const QRegion& windowShape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_layoutPath;
    QString m_skinFolder;
    QPixmap m_background;
    QRegion m_shape;
    bool m_clipToShape = false;
    // Set while the window is dragged by hand (where the window system cannot move it itself).
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace tavrix
