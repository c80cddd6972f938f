#include "lighting/widgets/LightingPreviewOverlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavrix::lighting::widgets {

namespace {

QColor qColour(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

} // namespace

LightingPreviewOverlay::LightingPreviewOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lightingPreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every pixel inside the mask is painted here, so nothing underneath needs to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QRegion LightingPreviewOverlay::ring(const QRect& rect) {
    const int w = kOutlineWidth;
    return QRegion(rect) - QRegion(rect.adjusted(w, w, -w, -w));
}

void LightingPreviewOverlay::setKeys(const std::vector<std::pair<int, QRect>>& keys) {
    QRect bounds;
    for (const auto& [slot, rect] : keys)
        if (slot >= 0 && slot < preview::kSlotCount) bounds |= rect;
    setGeometry(bounds);
    keys_ = {};
    for (const auto& [slot, rect] : keys) {
        if (slot < 0 || slot >= preview::kSlotCount || rect.isEmpty()) continue;
        Key& key = keys_[static_cast<std::size_t>(slot)];
        key.placed = true;
        key.rect = rect.translated(-bounds.topLeft());
    }
    hide();
}

void LightingPreviewOverlay::showFrame(const PreviewFrame& frame) {
    if (frame.kind != PreviewFrame::Kind::Draw) {
        clearOutlines();
        return;
    }
    QRegion changed;
    bool litSetChanged = false;
    for (std::size_t s = 0; s < keys_.size(); ++s) {
        Key& key = keys_[s];
        if (!key.placed) continue;
        const bool lit = frame.lit.test(s);
        const Colour colour = lit ? frame.colours[s] : 0;
        if (lit == key.lit && colour == key.colour) continue;
        litSetChanged |= lit != key.lit;
        key.lit = lit;
        key.colour = colour;
        if (lit) changed += ring(key.rect);
    }
    if (litSetChanged) {
        updateMask();
        // A newly shown widget is painted whole; only a running one repaints piecemeal.
        changed = mask();
    }
    const bool anyLit = !mask().isEmpty();
    if (anyLit && !isVisible()) {
        raise();
        show();
    } else if (!anyLit && isVisible()) {
        hide();
    }
    lastRepaint_ = changed;
    if (!changed.isEmpty() && isVisible()) update(changed);
}

void LightingPreviewOverlay::clearOutlines() {
    for (Key& key : keys_) {
        key.lit = false;
        key.colour = 0;
    }
    lastRepaint_ = QRegion();
    if (isVisible()) hide();
    clearMask();
}

void LightingPreviewOverlay::updateMask() {
    QRegion rings;
    for (const Key& key : keys_)
        if (key.placed && key.lit) rings += ring(key.rect);
    if (rings.isEmpty())
        clearMask();
    else
        setMask(rings);
}

bool LightingPreviewOverlay::outlineShown(int slot) const {
    if (slot < 0 || slot >= preview::kSlotCount) return false;
    const Key& key = keys_[static_cast<std::size_t>(slot)];
    return key.placed && key.lit && isVisible();
}

QColor LightingPreviewOverlay::outlineColour(int slot) const {
    if (!outlineShown(slot)) return {};
    return qColour(keys_[static_cast<std::size_t>(slot)].colour);
}

void LightingPreviewOverlay::paintEvent(QPaintEvent* event) {
    ++paints_;
    QPainter painter(this);
    const QRegion& dirty = event->region();
    const int w = kOutlineWidth;
    for (const Key& key : keys_) {
        if (!key.placed || !key.lit || !dirty.intersects(key.rect)) continue;
        const QColor colour = qColour(key.colour);
        const QRect& r = key.rect;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), w), colour);
        painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour);
        painter.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), colour);
        painter.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), colour);
    }
}

} // namespace tavrix::lighting::widgets
