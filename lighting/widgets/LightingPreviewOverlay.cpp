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
        key.ring = ring(key.rect);
    }
    hide();
}

void LightingPreviewOverlay::showFrame(const PreviewFrame& frame) {
    if (frame.kind != PreviewFrame::Kind::Draw) {
        clearOutlines();
        return;
    }
    std::vector<const Key*> changedKeys;
    int litKeys = 0;
    bool litSetChanged = false;
    for (std::size_t s = 0; s < keys_.size(); ++s) {
        Key& key = keys_[s];
        if (!key.placed) continue;
        const bool lit = frame.lit.test(s);
        litKeys += lit;
        const Colour colour = lit ? frame.colours[s] : 0;
        if (lit == key.lit && colour == key.colour) continue;
        litSetChanged |= lit != key.lit;
        key.lit = lit;
        key.colour = colour;
        if (lit) changedKeys.push_back(&key);
    }
    if (litSetChanged) updateMask();
    // Most effects recolour every key on every tick; their rings together are the mask, which
    // is at hand, where a union of a hundred rings would cost more than the painting. A newly
    // shown widget is painted whole too.
    QRegion changed;
    if (litSetChanged ||
        (!changedKeys.empty() && static_cast<int>(changedKeys.size()) == litKeys)) {
        changed = mask();
    } else {
        for (const Key* key : changedKeys)
            changed += key->ring;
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
    // Called on every tick while the panel is off: nothing to do once all is clear.
    bool anyLit = false;
    for (Key& key : keys_) {
        anyLit |= key.lit;
        key.lit = false;
        key.colour = 0;
    }
    if (!anyLit && isHidden()) return;
    lastRepaint_ = QRegion();
    if (isVisible()) hide();
    clearMask();
}

void LightingPreviewOverlay::updateMask() {
    QRegion rings;
    for (const Key& key : keys_)
        if (key.placed && key.lit) rings += key.ring;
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
    // The painter is clipped to the rings asked for, so one fill of a key's whole rectangle
    // colours exactly its ring; a key outside the asked-for bounds is skipped cheaply.
    const QRect dirty = event->rect();
    for (const Key& key : keys_)
        if (key.placed && key.lit && dirty.intersects(key.rect))
            painter.fillRect(key.rect, qColour(key.colour));
}

} // namespace tavrix::lighting::widgets
