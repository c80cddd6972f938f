#include "lighting/widgets/LightingPreviewOverlay.h"

#include "lighting/widgets/PreviewOutlineStrip.h"

#include <QWidget>
#include <algorithm>

namespace tavrix::lighting::widgets {

namespace {

// Splits the keys into rows: sorted by their top edge, a key starts a new row when its top lies
// at or below the middle of the row's first key. Tall keys (keypad + and Enter) stay in the row
// they start in.
std::vector<std::vector<PreviewOutlineStrip::Place>>
rowsOf(std::vector<PreviewOutlineStrip::Place> places) {
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.rect.top() < b.rect.top(); });
    std::vector<std::vector<PreviewOutlineStrip::Place>> rows;
    int rowEnd = 0;
    for (const auto& p : places) {
        if (rows.empty() || p.rect.top() >= rowEnd) {
            rows.emplace_back();
            rowEnd = p.rect.top() + std::max(1, p.rect.height() / 2);
        }
        rows.back().push_back(p);
    }
    return rows;
}

// The gaps between neighbours of a row narrow enough to join, where nothing else lies.
std::vector<PreviewOutlineStrip::Gap> gapsOf(const std::vector<PreviewOutlineStrip::Place>& row,
                                             const std::vector<QRect>& obstacles, int widest) {
    std::vector<std::size_t> order(row.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&row](std::size_t a, std::size_t b) {
        return row[a].rect.left() < row[b].rect.left();
    });
    std::vector<PreviewOutlineStrip::Gap> gaps;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const QRect& a = row[order[i - 1]].rect;
        const QRect& b = row[order[i]].rect;
        const int width = b.left() - a.right() - 1;
        const int top = std::max(a.top(), b.top());
        const int bottom = std::min(a.bottom(), b.bottom());
        if (width < 1 || width > widest || top > bottom) continue;
        const QRect gap(QPoint(a.right() + 1, top), QPoint(b.left() - 1, bottom));
        if (std::any_of(obstacles.begin(), obstacles.end(),
                        [&gap](const QRect& o) { return o.intersects(gap); }))
            continue;
        gaps.push_back({order[i - 1], order[i], gap});
    }
    return gaps;
}

} // namespace

LightingPreviewOverlay::LightingPreviewOverlay(QWidget* parent) : QObject(parent), parent_(parent) {
    setObjectName(QStringLiteral("lightingPreview"));
}

QRegion LightingPreviewOverlay::ring(const QRect& rect) {
    const int w = kOutlineWidth;
    return QRegion(rect) - QRegion(rect.adjusted(w, w, -w, -w));
}

void LightingPreviewOverlay::setKeys(const std::vector<std::pair<int, QRect>>& keys,
                                     const QImage& backdrop) {
    for (PreviewOutlineStrip* strip : strips_)
        delete strip;
    strips_.clear();
    stripOf_ = {};
    std::vector<PreviewOutlineStrip::Place> places;
    std::array<bool, preview::kSlotCount> placed{};
    for (const auto& [slot, rect] : keys) {
        if (slot < 0 || slot >= preview::kSlotCount || rect.isEmpty()) continue;
        // A slot has one place; a later one for the same slot wins, as a key has one button.
        auto& seen = placed[static_cast<std::size_t>(slot)];
        if (seen) std::erase_if(places, [slot](const auto& p) { return p.slot == slot; });
        seen = true;
        places.push_back({slot, rect});
    }
    // The parent's other widgets, which a joined gap must not paint over (hidden ones too: they
    // may show later).
    const bool joinGaps = !backdrop.isNull() && !backdrop.hasAlphaChannel();
    std::vector<QRect> obstacles;
    if (joinGaps)
        for (const QWidget* w : parent_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (std::none_of(places.begin(), places.end(),
                             [w](const auto& p) { return p.rect == w->geometry(); }))
                obstacles.push_back(w->geometry());
    for (const auto& row : rowsOf(std::move(places))) {
        auto* strip = new PreviewOutlineStrip(parent_, row,
                                              joinGaps ? gapsOf(row, obstacles, kWidestJoinedGap)
                                                       : std::vector<PreviewOutlineStrip::Gap>{},
                                              backdrop);
        strips_.push_back(strip);
        for (const auto& p : row)
            stripOf_[static_cast<std::size_t>(p.slot)] = strip;
    }
}

void LightingPreviewOverlay::showFrame(const PreviewFrame& frame) {
    if (frame.kind != PreviewFrame::Kind::Draw) {
        clearOutlines();
        return;
    }
    for (PreviewOutlineStrip* strip : strips_)
        strip->showFrame(frame);
}

void LightingPreviewOverlay::clearOutlines() {
    // Called on every tick while the panel is off: nothing to do once all is clear.
    for (PreviewOutlineStrip* strip : strips_)
        strip->clear();
}

QRegion LightingPreviewOverlay::lastRepaint() const {
    QRegion area;
    for (const PreviewOutlineStrip* strip : strips_)
        area += strip->lastRepaint();
    return area;
}

bool LightingPreviewOverlay::isShown() const {
    return std::any_of(strips_.begin(), strips_.end(),
                       [](const PreviewOutlineStrip* s) { return s->isVisible(); });
}

bool LightingPreviewOverlay::outlineShown(int slot) const {
    if (slot < 0 || slot >= preview::kSlotCount) return false;
    const PreviewOutlineStrip* strip = stripOf_[static_cast<std::size_t>(slot)];
    return strip && strip->lit(slot);
}

QColor LightingPreviewOverlay::outlineColour(int slot) const {
    if (!outlineShown(slot)) return {};
    const Colour c = stripOf_[static_cast<std::size_t>(slot)]->colour(slot);
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

QRegion LightingPreviewOverlay::outlineArea() const {
    QRegion area;
    for (const PreviewOutlineStrip* strip : strips_)
        if (strip->isVisible()) area += strip->outlines();
    return area;
}

QRegion LightingPreviewOverlay::coveredArea() const {
    QRegion area;
    for (const PreviewOutlineStrip* strip : strips_)
        area += strip->coverage();
    return area;
}

int LightingPreviewOverlay::paintCount() const {
    int paints = 0;
    for (const PreviewOutlineStrip* strip : strips_)
        paints += strip->paintCount();
    return paints;
}

} // namespace tavrix::lighting::widgets
