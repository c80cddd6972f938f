#include "lighting/widgets/PreviewOutlineStrip.h"

#include "lighting/widgets/LightingPreviewOverlay.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace tavrix::lighting::widgets {

namespace {

// Qt's raster engine hands a fill's clipped pieces to its thread pool once one batch holds 96 of
// them; for pieces two pixels wide the hand-over costs far more than the drawing.
constexpr int kPiecesPerFill = 80;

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
                                         const std::vector<Gap>& gaps, const QBrush& backdrop)
    : QWidget(parent), backdrop_(backdrop) {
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
    if (backdrop_.style() != Qt::NoBrush)
        for (const Gap& g : gaps)
            if (g.left < keys_.size() && g.right < keys_.size() && !g.rect.isEmpty())
                gaps_.push_back({g.left, g.right, g.rect.translated(-bounds.topLeft())});
    sideBySide_ = sideBySide(std::move(rects));
    if (sideBySide_ && !bounds.isEmpty()) {
        row_ = QImage(bounds.width(), 1, QImage::Format_RGB32);
        row_.fill(Qt::black);
    }
    hide();
}

void PreviewOutlineStrip::showFrame(const PreviewFrame& frame) {
    int litKeys = 0;
    bool litSetChanged = false;
    QRect changed; // the bounds of the lit keys whose colour changed
    QRgb* row = row_.isNull() ? nullptr : reinterpret_cast<QRgb*>(row_.scanLine(0));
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
        if (row) std::fill(row + key.rect.left(), row + key.rect.right() + 1, rgbOf(colour));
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
        if (keys_[gap.left].lit && keys_[gap.right].lit) covered += gap.rect;
    setMask(covered);
    linesPerFill_ = std::max(1, kPiecesPerFill / std::max(1, widestLine(covered)));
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
    const QRect dirty = event->rect();
    if (sideBySide_)
        paintRow(painter, dirty);
    else
        paintKeys(painter, dirty);
    // The gaps in the mask show what the window shows there.
    painter.setBrushOrigin(-pos());
    for (const Joint& gap : gaps_)
        if (keys_[gap.left].lit && keys_[gap.right].lit && dirty.intersects(gap.rect))
            painter.fillRect(gap.rect & dirty, backdrop_);
}

void PreviewOutlineStrip::paintRow(QPainter& painter, const QRect& dirty) {
    // The painter is clipped to the rings asked for; the row brush gives every column its key's
    // colour, so filling whole lines colours exactly the rings.
    const QBrush brush(row_);
    painter.setBrushOrigin(0, 0);
    for (int top = dirty.top(); top <= dirty.bottom(); top += linesPerFill_) {
        const int lines = std::min(linesPerFill_, dirty.bottom() + 1 - top);
        painter.fillRect(QRect(dirty.left(), top, dirty.width(), lines), brush);
    }
}

void PreviewOutlineStrip::paintKeys(QPainter& painter, const QRect& dirty) {
    // Keys that share columns (a layout the row brush cannot describe): one fill of a key's
    // whole rectangle, clipped to the rings, colours exactly its ring.
    for (const Key& key : keys_)
        if (key.lit && dirty.intersects(key.rect)) painter.fillRect(key.rect, QColor(rgbOf(key.colour)));
}

} // namespace tavrix::lighting::widgets
