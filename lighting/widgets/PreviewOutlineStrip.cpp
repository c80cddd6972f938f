#include "lighting/widgets/PreviewOutlineStrip.h"

#include "lighting/widgets/LightingPreviewOverlay.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace tavrix::lighting::widgets {

namespace {

// Clipped pieces per draw, below the 96 at which Qt's raster engine uses its thread pool.
constexpr int kPiecesPerDraw = 80;

QRgb rgbOf(Colour colour) {
    return qRgb(redOf(colour), greenOf(colour), blueOf(colour));
}

// Whether no column of pixels holds two of the rectangles.
bool sideBySide(std::vector<QRect> rects) {
    std::sort(rects.begin(), rects.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    for (std::size_t i = 1; i < rects.size(); ++i)
        if (rects[i].left() <= rects[i - 1].right()) return false;
    return true;
}

// The most rectangles any one line of the region holds.
int widestLine(const QRegion& region) {
    int most = 0;
    int count = 0;
    int top = 0;
    for (const QRect& r : region) {
        // A region keeps its rectangles in bands of equal top and height, left to right.
        count = (count > 0 && r.top() == top) ? count + 1 : 1;
        top = r.top();
        most = std::max(most, count);
    }
    return most;
}

} // namespace

PreviewOutlineStrip::PreviewOutlineStrip(QWidget* parent, const std::vector<Place>& places,
                                         const std::vector<Gap>& gaps, const QImage& backdrop)
    : QWidget(parent) {
    setObjectName(QStringLiteral("lightingPreviewStrip"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every pixel inside the mask is painted here, so nothing underneath needs to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    QRect bounds;
    for (const Place& p : places)
        bounds |= p.rect;
    setGeometry(bounds);
    keys_.reserve(places.size());
    std::vector<QRect> rects;
    for (const Place& p : places) {
        Key key;
        key.slot = p.slot;
        key.rect = p.rect.translated(-bounds.topLeft());
        key.ring = LightingPreviewOverlay::ring(key.rect);
        keys_.push_back(key);
        rects.push_back(key.rect);
    }
    const QRect backdropRect = backdrop.rect();
    for (const Gap& g : gaps)
        if (g.left < keys_.size() && g.right < keys_.size() && backdropRect.contains(g.rect))
            gaps_.push_back({g.left, g.right, g.rect.translated(-bounds.topLeft()),
                             backdrop.copy(g.rect).convertToFormat(QImage::Format_RGB32)});
    sideBySide_ = sideBySide(std::move(rects));
    setLinesPerDraw(1);
    hide();
}

void PreviewOutlineStrip::showFrame(const PreviewFrame& frame) {
    int litKeys = 0;
    bool litSetChanged = false;
    QRect changed; // the bounds of the lit keys whose colour changed
    for (Key& key : keys_) {
        const auto s = static_cast<std::size_t>(key.slot);
        const bool lit = frame.lit.test(s);
        litKeys += lit;
        const Colour colour = lit ? frame.colours[s] : 0;
        key.changed = lit != key.lit || colour != key.colour;
        if (!key.changed) continue;
        litSetChanged |= lit != key.lit;
        key.lit = lit;
        key.colour = colour;
        if (!lit) continue;
        changed |= key.rect;
        colourColumns(key);
    }
    if (litSetChanged) updateMask();
    const bool anyLit = litKeys > 0;
    if (anyLit && !isVisible()) {
        raise();
        show();
    } else if (!anyLit && isVisible()) {
        hide();
    }
    lastRepaint_ = QRect();
    if (changed.isEmpty() || !isVisible()) return;
    // One rectangle, not the rings: Qt cuts the repaint down to the mask itself, and any
    // unchanged ring inside the rectangle is repainted in the colour it already shows, which
    // costs less than gathering the changed rings into a region of their own.
    update(changed);
    lastRepaint_ = changed;
}

QRegion PreviewOutlineStrip::lastRepaint() const {
    if (lastRepaint_.isEmpty()) return {};
    return mask().intersected(lastRepaint_).translated(pos());
}

bool PreviewOutlineStrip::clear() {
    bool anyLit = false;
    for (Key& key : keys_) {
        anyLit |= key.lit;
        key.lit = false;
        key.colour = 0;
    }
    lastRepaint_ = QRect();
    if (!anyLit && isHidden()) return false;
    if (isVisible()) hide();
    clearMask();
    return anyLit;
}

void PreviewOutlineStrip::updateMask() {
    QRegion covered = outlines().translated(-pos());
    if (covered.isEmpty()) {
        clearMask();
        return;
    }
    for (const Joint& gap : gaps_)
        if (open(gap)) covered += gap.rect;
    setMask(covered);
    setLinesPerDraw(kPiecesPerDraw / std::max(1, widestLine(covered)));
}

void PreviewOutlineStrip::setLinesPerDraw(int lines) {
    lines = std::max(1, lines);
    if (!sideBySide_ || width() <= 0 || (lines == linesPerDraw_ && !lines_.isNull())) return;
    linesPerDraw_ = lines;
    lines_ = QImage(width(), lines, QImage::Format_RGB32);
    lines_.fill(Qt::black);
    for (const Key& key : keys_)
        if (key.lit) colourColumns(key);
}

void PreviewOutlineStrip::colourColumns(const Key& key) {
    if (lines_.isNull()) return;
    const QRgb colour = rgbOf(key.colour);
    for (int y = 0; y < lines_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(lines_.scanLine(y));
        std::fill(line + key.rect.left(), line + key.rect.right() + 1, colour);
    }
}

const PreviewOutlineStrip::Key* PreviewOutlineStrip::find(int slot) const {
    for (const Key& key : keys_)
        if (key.slot == slot) return &key;
    return nullptr;
}

bool PreviewOutlineStrip::lit(int slot) const {
    const Key* key = find(slot);
    return key && key->lit && isVisible();
}

Colour PreviewOutlineStrip::colour(int slot) const {
    const Key* key = find(slot);
    return key ? key->colour : 0;
}

QRegion PreviewOutlineStrip::outlines() const {
    QRegion rings;
    for (const Key& key : keys_)
        if (key.lit) rings += key.ring;
    return rings.translated(pos());
}

void PreviewOutlineStrip::paintEvent(QPaintEvent* event) {
    ++paints_;
    QPainter painter(this);
    if (sideBySide_)
        paintLines(painter, event->rect());
    else
        paintKeys(painter, event->rect());
}

void PreviewOutlineStrip::paintLines(QPainter& painter, const QRect& dirty) {
    // The painter is clipped to the rings and open gaps asked for; every column of the lines
    // image holds what those show there, so drawing whole lines paints exactly them. The image
    // is written through one pointer taken here: the painter keeps no copy of it.
    uchar* const linesBits = lines_.bits();
    const qsizetype linesStride = lines_.bytesPerLine();
    for (int top = dirty.top(); top <= dirty.bottom(); top += linesPerDraw_) {
        const int lines = std::min(linesPerDraw_, dirty.bottom() + 1 - top);
        const QRect drawn(dirty.left(), top, dirty.width(), lines);
        for (const Joint& gap : gaps_) {
            if (!open(gap) || !drawn.intersects(gap.rect)) continue;
            const QRect part = drawn & gap.rect;
            const uchar* from = gap.picture.constBits() +
                                (part.top() - gap.rect.top()) * gap.picture.bytesPerLine();
            uchar* to = linesBits + (part.top() - top) * linesStride +
                        gap.rect.left() * qsizetype(sizeof(QRgb));
            for (int y = part.top(); y <= part.bottom(); ++y) {
                std::copy_n(reinterpret_cast<const QRgb*>(from), gap.rect.width(),
                            reinterpret_cast<QRgb*>(to));
                from += gap.picture.bytesPerLine();
                to += linesStride;
            }
        }
        painter.drawImage(drawn.topLeft(), lines_, QRect(dirty.left(), 0, dirty.width(), lines));
    }
}

void PreviewOutlineStrip::paintKeys(QPainter& painter, const QRect& dirty) {
    // Keys that share columns (a layout one colour per column cannot describe): one fill of a
    // key's whole rectangle, clipped to the rings, colours exactly its ring.
    for (const Key& key : keys_)
        if (key.lit && dirty.intersects(key.rect))
            painter.fillRect(key.rect, QColor(rgbOf(key.colour)));
    for (const Joint& gap : gaps_)
        if (open(gap) && dirty.intersects(gap.rect))
            painter.drawImage(gap.rect.topLeft(), gap.picture);
}

} // namespace tavrix::lighting::widgets
