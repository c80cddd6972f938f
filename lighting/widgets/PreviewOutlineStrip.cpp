#include "lighting/widgets/PreviewOutlineStrip.h"

#include "lighting/widgets/LightingPreviewOverlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace tavrix::lighting::widgets {

PreviewOutlineStrip::PreviewOutlineStrip(QWidget* parent, const std::vector<Place>& places)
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
    for (const Place& p : places) {
        Key key;
        key.slot = p.slot;
        key.rect = p.rect.translated(-bounds.topLeft());
        key.ring = LightingPreviewOverlay::ring(key.rect);
        keys_.push_back(key);
    }
    hide();
}

void PreviewOutlineStrip::showFrame(const PreviewFrame& frame) {
    int changedKeys = 0;
    int litKeys = 0;
    bool litSetChanged = false;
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
        changedKeys += lit;
    }
    if (litSetChanged) updateMask();
    const bool anyLit = litKeys > 0;
    if (anyLit && !isVisible()) {
        raise();
        show();
    } else if (!anyLit && isVisible()) {
        hide();
    }
    lastRepaint_ = QRegion();
    if ((changedKeys == 0 && !litSetChanged) || !isVisible()) return;
    // When every lit key changed (most effects, on most ticks), the rings together are the
    // mask, already at hand; so is it when keys came or went. Only otherwise are the changed
    // rings gathered, since every union of regions costs.
    QRegion changed;
    if (litSetChanged || changedKeys == litKeys) {
        changed = mask();
    } else {
        for (const Key& key : keys_)
            if (key.changed && key.lit) changed += key.ring;
    }
    update(changed);
    lastRepaint_ = changed;
}

bool PreviewOutlineStrip::clear() {
    bool anyLit = false;
    for (Key& key : keys_) {
        anyLit |= key.lit;
        key.lit = false;
        key.colour = 0;
    }
    lastRepaint_ = QRegion();
    if (!anyLit && isHidden()) return false;
    if (isVisible()) hide();
    clearMask();
    return anyLit;
}

void PreviewOutlineStrip::updateMask() {
    const QRegion rings = outlines().translated(-pos());
    if (rings.isEmpty())
        clearMask();
    else
        setMask(rings);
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
    // The painter is clipped to the rings asked for, so one fill of a key's whole rectangle
    // colours exactly its ring; a key outside the asked-for bounds is skipped cheaply.
    const QRect dirty = event->rect();
    for (const Key& key : keys_)
        if (key.lit && dirty.intersects(key.rect))
            painter.fillRect(key.rect,
                             QColor(redOf(key.colour), greenOf(key.colour), blueOf(key.colour)));
}

} // namespace tavrix::lighting::widgets
