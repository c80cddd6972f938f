// The skinned dialog base: the outline taken from the mask picture, the pictures named by the
// layout file, failures to load them, painting and dragging by the background.
#include "ui/widgets/CBaseDialog.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavrix;

namespace {

// A 12 x 8 picture, white except a dark 5 x 3 block at (2, 2), a near-white pixel at (11, 0)
// (not pure white, so inside) and a pure white pixel inside the block (a hole).
QImage maskPicture() {
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(2, 2, 5, 3), QColor(30, 30, 40));
    p.end();
    image.setPixelColor(11, 0, QColor(254, 255, 255));
    image.setPixelColor(4, 3, QColor(255, 255, 255));
    return image;
}

// The one red pixel at (3, 2) marks a position, so a picture drawn scaled or shifted can be told
// from one drawn as it is. No pixel here is pure white, so used as its own mask the picture has no
// holes.
QImage backgroundPicture() {
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 90));
    image.setPixelColor(3, 2, QColor(200, 10, 10));
    return image;
}

// The QVERIFY returns from this helper only: when the file can't be opened the test is marked as
// failed, yet its caller carries on. The file is closed, and so flushed, when f goes out of scope,
// before the dialog reads it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Adding up areas is a true pixel count because the rectangles of a QRegion never overlap.
int pixelCount(const QRegion& region) {
    int n = 0;
    for (const QRect& r : region)
        n += r.width() * r.height();
    return n;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for the slot of the same name without the ending, which then runs once per row.
class BaseDialogTest : public QObject {
    Q_OBJECT

private slots:
    void maskKeepsEveryPixelThatIsNotPureWhite();
    void maskOfAllWhiteIsEmpty();
    void maskRowsAlikeShareOneBand();
    void twoColourMaskGivesTheSameShape_data();
    void twoColourMaskGivesTheSameShape();
    void layoutNamesBackgroundAndMask();
    void missingMaskKeyUsesTheBackgroundAsMask();
    void pictureDecodedByContentNotByName_data();
    void pictureDecodedByContentNotByName();
    void missingOrBrokenPictureFails_data();
    void missingOrBrokenPictureFails();
    void paintsTheBackgroundUnscaled();
    void dragFromTheBackgroundMovesTheWindow();
};

void BaseDialogTest::maskKeepsEveryPixelThatIsNotPureWhite() {
    const QRegion region = maskRegionFromImage(maskPicture());
    QVERIFY(region.contains(QPoint(2, 2)));
    QVERIFY(region.contains(QPoint(6, 4)));
    QVERIFY(region.contains(QPoint(11, 0)));
    QVERIFY(!region.contains(QPoint(4, 3)));
    QVERIFY(!region.contains(QPoint(0, 0)));
    QVERIFY(!region.contains(QPoint(7, 2)));
    // 15 pixels of block, less the hole, plus the near-white corner: the total catches stray
    // pixels that the single points above would miss.
    QCOMPARE(pixelCount(region), 5 * 3 - 1 + 1);
}

void BaseDialogTest::maskOfAllWhiteIsEmpty() {
    QImage white(4, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    QVERIFY(maskRegionFromImage(white).isEmpty());
    QVERIFY(maskRegionFromImage(QImage()).isEmpty());
}

void BaseDialogTest::maskRowsAlikeShareOneBand() {
    // A 10 x 9 window with its top-left and top-right corners cut off by white pixels, a white
    // slit through rows 5..6 and an all-white row 8.
    QImage image(10, 9, QImage::Format_RGB32);
    image.fill(QColor(10, 10, 10));
    for (const QPoint p :
         {QPoint(0, 0), QPoint(1, 0), QPoint(9, 0), QPoint(0, 1), QPoint(4, 5), QPoint(4, 6)})
        image.setPixelColor(p, Qt::white);
    for (int x = 0; x < 10; ++x)
        image.setPixelColor(x, 8, Qt::white);
    QRegion pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) pixels += QRect(x, y, 1, 1);

    const QRegion region = maskRegionFromImage(image);
    QVERIFY((region ^ pixels).isEmpty()); // the same pixels
    // Bands: row 0, row 1, rows 2..4, rows 5..6 (two rectangles), row 7.
    const QList<QRect> expected = {QRect(2, 0, 7, 1), QRect(1, 1, 9, 1), QRect(0, 2, 10, 3),
                                   QRect(0, 5, 4, 2), QRect(5, 5, 5, 2), QRect(0, 7, 10, 1)};
    // The shape alone was checked above; here the split matters too. Rows 2..4 and row 7 are
    // equally full but not merged, as rows 5..6 lie between them. A QRegion iterates top to
    // bottom, then left to right, which fixes the order of the list.
    QCOMPARE(QList<QRect>(region.begin(), region.end()), expected);
}

// Widths 8 and 16 end exactly on a byte, 7 and 23 one bit short of it, 9 one bit past; 67 is eight
// full bytes and three bits.
void BaseDialogTest::twoColourMaskGivesTheSameShape_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("blackFirst");
    // Widths around the byte boundaries, both bit orders and both orders of the colour table.
    for (const int width : {1, 7, 8, 9, 16, 23, 67})
        for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB})
            for (const bool blackFirst : {false, true})
                QTest::addRow("w%d %s %s", width, format == QImage::Format_Mono ? "msb" : "lsb",
                              blackFirst ? "black first" : "white first")
                    << width << format << blackFirst;
}

void BaseDialogTest::twoColourMaskGivesTheSameShape() {
    QFETCH(int, width);
    QFETCH(QImage::Format, format);
    QFETCH(bool, blackFirst);
    // Long runs (whole bytes), single pixels and rows repeating the one above.
    QImage colour(width, 9, QImage::Format_RGB32);
    colour.fill(Qt::white);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < width; ++x) {
            // Row 0 has every third pixel inside, rows 1..3 are one run from 2 to width - 2, and
            // row 8 is empty. Row 5 alternates runs of nine, starting outside, so their edges fall
            // at varying bits of a byte. Rows 4, 6 and 7 lack only the pixel where x equals y.
            const bool inside = y == 0   ? x % 3 == 0
                                : y < 4  ? x >= 2 && x < width - 1
                                : y == 5 ? (x / 9) % 2 == 1
                                : y == 8 ? false
                                         : x != y;
            if (inside) colour.setPixel(x, y, qRgb(0, 0, 0));
        }
    QImage mono(width, colour.height(), format);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    mono.setColorTable(blackFirst ? QList<QRgb>{black, white} : QList<QRgb>{white, black});
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const bool isBlack = (colour.pixel(x, y) & 0xFFFFFF) == 0;
            // In a mono image setPixel takes a table index, not a colour. A black pixel with white
            // first gives true == false, so index 1, which is black; a white one gives false ==
            // false, so index 0, white.
            mono.setPixel(x, y, isBlack == blackFirst ? 0 : 1);
        }

    const QRegion expected = maskRegionFromImage(colour);
    const QRegion region = maskRegionFromImage(mono);
    QCOMPARE(QList<QRect>(region.begin(), region.end()),
             QList<QRect>(expected.begin(), expected.end()));
}

void BaseDialogTest::layoutNamesBackgroundAndMask() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(backgroundPicture().save(dir.filePath("back.bmp")));
    QVERIFY(maskPicture().save(dir.filePath("shape.png")));
    // The mixed case of the keys, the blanks around the equals sign and the CRLF ends must not
    // keep the two names from being found.
    writeFile(dir.filePath("Dlg.ini"), "[SCREEN]\r\nmain = back.bmp\r\nMASK=shape.png\r\n");

    CBaseDialog dialog(dir.filePath("Dlg.ini"));
    QCOMPARE(dialog.skinFolder(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY(dialog.initSkin());
    QCOMPARE(dialog.size(), QSize(12, 8));
    QCOMPARE(dialog.windowShape(), maskRegionFromImage(maskPicture()));
    QCOMPARE(dialog.mask(), dialog.windowShape());
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!dialog.isVisible());
}

void BaseDialogTest::missingMaskKeyUsesTheBackgroundAsMask() {
    QTemporaryDir dir;
    QImage background = backgroundPicture();
    // Pure white pixels of the background become holes.
    background.setPixelColor(0, 0, Qt::white);
    background.setPixelColor(11, 7, Qt::white);
    // PNG keeps colours exactly, so the two corners are still pure white when the mask is taken
    // from the loaded picture.
    QVERIFY(background.save(dir.filePath("main.png")));
    writeFile(dir.filePath("Main.ini"), "[SCREEN]\nMain=main.png\n");

    CBaseDialog dialog(dir.filePath("Main.ini"));
    QVERIFY(dialog.initSkin());
    QVERIFY(!dialog.windowShape().contains(QPoint(0, 0)));
    QVERIFY(!dialog.windowShape().contains(QPoint(11, 7)));
    QVERIFY(dialog.windowShape().contains(QPoint(5, 5)));
    QCOMPARE(pixelCount(dialog.windowShape()), 12 * 8 - 2);
}

void BaseDialogTest::pictureDecodedByContentNotByName_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("name");
    // Bytes of one format under another's name, as a hand-edited skin might have; PPM has no
    // magic the loader knows, so every decoder is asked.
    QTest::newRow("PNG named .jpg") << QByteArray("PNG") << QStringLiteral("main.jpg");
    QTest::newRow("BMP named .png") << QByteArray("BMP") << QStringLiteral("main.png");
    QTest::newRow("JPEG named .bmp") << QByteArray("JPG") << QStringLiteral("main.bmp");
    QTest::newRow("PPM named .jpg") << QByteArray("PPM") << QStringLiteral("main.jpg");
}

void BaseDialogTest::pictureDecodedByContentNotByName() {
    QFETCH(QByteArray, format);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 10, 10));
    // The explicit format overrides the one save would take from the suffix, which makes content
    // and name disagree. Quality 100 and a single flat colour keep the JPEG loss small.
    QVERIFY(picture.save(dir.filePath(name), format.constData(), 100));
    writeFile(dir.filePath("Main.ini"), "[SCREEN]\nMain=" + name.toLatin1() + "\n");
    CBaseDialog dialog(dir.filePath("Main.ini"));
    QVERIFY(dialog.initSkin());
    QCOMPARE(dialog.size(), QSize(12, 8));
    const QColor colour = dialog.backgroundPicture().toImage().pixelColor(3, 2);
    // JPEG is lossy: near the colour is enough.
    QVERIFY2(qAbs(colour.red() - 200) < 8 && colour.green() < 18 && colour.blue() < 18,
             qPrintable(colour.name()));
}

// main.png is written in each row, so the failure must come from what the layout names. A mask
// that is named but can't be loaded fails the dialog, unlike a missing Mask key, which falls back
// to the background.
void BaseDialogTest::missingOrBrokenPictureFails_data() {
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<bool>("writeBackground");
    QTest::addColumn<bool>("writeBrokenMask");
    QTest::newRow("no SCREEN section") << QByteArray("[OTHER]\nMain=main.png\n") << true << false;
    QTest::newRow("background file missing")
        << QByteArray("[SCREEN]\nMain=gone.png\n") << true << false;
    QTest::newRow("mask file missing")
        << QByteArray("[SCREEN]\nMain=main.png\nMask=gone.png\n") << true << false;
    QTest::newRow("mask not a picture")
        << QByteArray("[SCREEN]\nMain=main.png\nMask=broken.png\n") << true << true;
    QTest::newRow("empty background name") << QByteArray("[SCREEN]\nMain=\n") << true << false;
}

void BaseDialogTest::missingOrBrokenPictureFails() {
    QFETCH(QByteArray, layout);
    QFETCH(bool, writeBackground);
    QFETCH(bool, writeBrokenMask);
    QTemporaryDir dir;
    if (writeBackground) QVERIFY(backgroundPicture().save(dir.filePath("main.png")));
    // The broken mask starts with the PNG signature, so recognising the start isn't enough:
    // decoding has to fail.
    if (writeBrokenMask)
        writeFile(dir.filePath("broken.png"), "\x89PNG\r\n\x1a\n not really a picture");
    writeFile(dir.filePath("Dlg.ini"), layout);
    CBaseDialog dialog(dir.filePath("Dlg.ini"));
    QVERIFY(!dialog.initSkin());
    // Where only the mask is bad the background itself would load, and still it may not be kept: a
    // failed initSkin leaves no background picture behind.
    QVERIFY(dialog.backgroundPicture().isNull());
}

void BaseDialogTest::paintsTheBackgroundUnscaled() {
    // Braces are needed: with parentheses this would declare a function taking two functions that
    // return QString.
    CBaseDialog dialog{QString(), QString()};
    QVERIFY(dialog.setSkinPictures(backgroundPicture(), maskPicture()));
    const QImage shown = dialog.grab().toImage();
    QCOMPARE(shown.size(), QSize(12, 8));
    QCOMPARE(shown.pixelColor(3, 2), QColor(200, 10, 10));
    QCOMPARE(shown.pixelColor(5, 4), QColor(20, 60, 90));
}

void BaseDialogTest::dragFromTheBackgroundMovesTheWindow() {
    QImage big(120, 80, QImage::Format_RGB32);
    big.fill(QColor(40, 40, 40));
    CBaseDialog dialog{QString(), QString()};
    QVERIFY(dialog.setSkinPictures(big, big));
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read after the window is exposed, since the window system may have placed it somewhere other
    // than (100, 100).
    const QPoint start = dialog.pos();

    // The screen point is worked out from the dialog's position at the time of the call, so local
    // and global agree even after the window has moved.
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        const QPoint global = dialog.mapToGlobal(local);
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    // The pointer moves 30 right and 20 down in screen terms.
    const QPoint global = dialog.mapToGlobal(QPoint(10, 10)) + QPoint(30, 20);
    QMouseEvent move(QEvent::MouseMove, dialog.mapFromGlobal(global), global, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    // The dialog may have moved by now, so the local point is worked out anew: after a shift of
    // (30, 20) it is (10, 10) again.
    send(QEvent::MouseButtonRelease, dialog.mapFromGlobal(global), Qt::LeftButton, Qt::NoButton);
    // Moving can take effect only later under the window system, so the position is polled.
    QTRY_COMPARE(dialog.pos(), start + QPoint(30, 20));
}

QTEST_MAIN(BaseDialogTest)
#include "BaseDialogTest.moc"
