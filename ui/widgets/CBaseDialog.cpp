#include "ui/widgets/CBaseDialog.h"

#include "ui/IniFile.h"
#include "ui/SkinLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

namespace tavrix {

namespace {

// Builds the window shape from the inside runs of each row, found by `runsOf(y, runs)`.
// One rectangle per run of inside pixels, row by row: already in the banded order a region is
// built from, so the region is made in one step instead of by thousands of unions. A row whose
// runs are those of the row above only makes that band taller: every repaint of the window is
// clipped to this region, and a band per distinct row (a few dozen for a rounded outline) costs
// far less there than a band per pixel row.
template <typename RunsOf> QRegion bandedRegion(int height, RunsOf runsOf) {
    std::vector<QRect> runs;
    std::size_t bandStart = 0; // the first rectangle of the last band
    for (int y = 0; y < height; ++y) {
        const std::size_t rowStart = runs.size();
        runsOf(y, runs);
        const std::size_t rowLength = runs.size() - rowStart;
        const bool sameAsBand =
            rowLength > 0 && rowStart - bandStart == rowLength &&
            runs[bandStart].bottom() == y - 1 &&
            std::equal(runs.begin() + static_cast<std::ptrdiff_t>(rowStart), runs.end(),
                       runs.begin() + static_cast<std::ptrdiff_t>(bandStart),
                       [](const QRect& a, const QRect& b) {
                           return a.left() == b.left() && a.right() == b.right();
                       });
        if (sameAsBand) {
            runs.resize(rowStart);
            for (std::size_t i = bandStart; i < rowStart; ++i)
                runs[i].setBottom(y);
        } else {
            bandStart = rowStart;
        }
    }
    QRegion region;
    if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

// Appends the runs of row `y` where `inside(x)` holds.
template <typename Inside>
void appendRuns(int y, int width, Inside inside, std::vector<QRect>& runs) {
    int x = 0;
    while (x < width) {
        while (x < width && !inside(x))
            ++x;
        const int start = x;
        while (x < width && inside(x))
            ++x;
        if (x > start) runs.emplace_back(start, y, x - start, 1);
    }
}

bool isPureWhite(QRgb colour) {
    return (colour & 0xFFFFFF) == 0xFFFFFF;
}

// A two-colour mask (the form the skin is drawn in) is scanned in place, a byte at a time
// where eight pixels agree: converting a full-window picture to 32 bits first cost more than
// the whole scan.
QRegion monoMaskRegion(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    const bool insideOf[2] = {table.size() > 0 && !isPureWhite(table[0]),
                              table.size() > 1 && !isPureWhite(table[1])};
    const bool lsbFirst = image.format() == QImage::Format_MonoLSB;
    const int width = image.width();
    return bandedRegion(image.height(), [&](int y, std::vector<QRect>& runs) {
        const uchar* line = image.constScanLine(y);
        auto bit = [&](int x) {
            const int shift = lsbFirst ? (x & 7) : 7 - (x & 7);
            return (line[x >> 3] >> shift) & 1;
        };
        int x = 0;
        while (x < width) {
            // Whole bytes of one colour are skipped eight pixels at a time.
            if ((x & 7) == 0 && x + 8 <= width && (line[x >> 3] == 0x00 || line[x >> 3] == 0xFF)) {
                const uchar byte = line[x >> 3];
                const bool inside = insideOf[byte & 1];
                int end = x + 8;
                while (end + 8 <= width && line[end >> 3] == byte)
                    end += 8;
                while (end < width && insideOf[bit(end)] == inside)
                    ++end;
                if (inside) {
                    if (!runs.empty() && runs.back().top() == y && runs.back().right() == x - 1)
                        runs.back().setRight(end - 1);
                    else
                        runs.emplace_back(x, y, end - x, 1);
                }
                x = end;
                continue;
            }
            const bool inside = insideOf[bit(x)];
            if (inside) {
                if (!runs.empty() && runs.back().top() == y && runs.back().right() == x - 1)
                    runs.back().setRight(x);
                else
                    runs.emplace_back(x, y, 1, 1);
            }
            ++x;
        }
    });
}

} // namespace

QRegion maskRegionFromImage(const QImage& mask) {
    if (mask.isNull()) return {};
    // Every pixel that is not pure white is inside the window.
    if (mask.format() == QImage::Format_Mono || mask.format() == QImage::Format_MonoLSB)
        return monoMaskRegion(mask);
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    // The size is read once: a call per pixel was most of the work for a full-window mask.
    const int width = image.width();
    return bandedRegion(image.height(), [&](int y, std::vector<QRect>& runs) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        appendRuns(
            y, width, [line](int x) { return !isPureWhite(line[x]); }, runs);
    });
}

namespace {

// The format a picture's first bytes name, for the formats skins are drawn in; empty for any
// other. A named format spares the reader from asking every installed decoder first, which
// also loads each one into the process.
QByteArray formatFromMagic(QIODevice& file) {
    struct Magic {
        QByteArrayView head;
        const char* format;
    };
    static constexpr Magic kMagic[] = {{"BM", "bmp"}, {"\xFF\xD8\xFF", "jpeg"}, {"\x89PNG", "png"}};
    const QByteArray head = file.peek(4);
    for (const Magic& m : kMagic)
        if (head.startsWith(m.head)) return m.format;
    return {};
}

// Hands `use` a reader for the picture at `path` that decodes it by its content.
template <class Use> auto withSkinReader(const QString& path, Use use) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return decltype(use(std::declval<QImageReader&>())){};
    // Decided by the content, never by the file's name.
    const QByteArray format = formatFromMagic(file);
    QImageReader reader(&file, format);
    // A named format goes to its own decoder only: asking the others first would load every
    // installed decoder into the process (for a built-in format, each one is asked).
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setDecideFormatFromContent(format.isEmpty());
    return use(reader);
}

} // namespace

QImage loadSkinImage(const QString& path) {
    return withSkinReader(path, [](QImageReader& reader) { return reader.read(); });
}

QSize skinImageSize(const QString& path) {
    return withSkinReader(
        path, [](QImageReader& reader) { return reader.canRead() ? reader.size() : QSize(); });
}

CBaseDialog::CBaseDialog(const QString& layoutPath, QWidget* parent)
    : CBaseDialog(layoutPath, QFileInfo(layoutPath).absolutePath(), parent) {}

CBaseDialog::CBaseDialog(const QString& layoutPath, const QString& skinFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_layoutPath(layoutPath),
      m_skinFolder(skinFolder) {
    // Where the window system ignores the shape for drawing (Wayland), the window is drawn with
    // transparency and paints only inside its outline.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        setAttribute(Qt::WA_TranslucentBackground);
        m_clipToShape = true;
    }
}

QImage CBaseDialog::loadSkinPicture(const QString& fileName) const {
    if (fileName.isEmpty()) return {};
    return loadSkinImage(QDir(m_skinFolder).filePath(fileName));
}

bool CBaseDialog::initSkin() {
    const CIniFile layout(m_layoutPath.toStdString());
    const ScreenPictures names = readScreenPictures(layout, "");
    const QImage background = loadSkinPicture(QString::fromStdString(names.main));
    if (background.isNull()) return false;
    const QImage mask =
        names.mask == names.main ? background : loadSkinPicture(QString::fromStdString(names.mask));
    return setSkinPictures(background, mask);
}

bool CBaseDialog::setSkinPictures(const QImage& background, const QImage& mask) {
    if (background.isNull() || mask.isNull()) return false;
    m_background = QPixmap::fromImage(background);
    m_shape = maskRegionFromImage(mask);
    setFixedSize(background.size());
    setMask(m_shape);
    update();
    return true;
}

void CBaseDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_clipToShape && !m_shape.isEmpty()) painter.setClipRegion(m_shape);
    painter.drawPixmap(0, 0, m_background);
}

void CBaseDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The window system moves the window as it would by a title bar; where it cannot, the
    // window follows the pointer itself.
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace tavrix
