#include "app/Align.h"

#include <array>
#include <utility>

namespace app {

std::optional<Align> alignFromName(const QString& name) {
    static const std::array<std::pair<const char*, Align>, 10> names{{
        {"alNone", Align::None},
        {"alMostTop", Align::MostTop},
        {"alMostBottom", Align::MostBottom},
        {"alMostLeft", Align::MostLeft},
        {"alMostRight", Align::MostRight},
        {"alTop", Align::Top},
        {"alBottom", Align::Bottom},
        {"alLeft", Align::Left},
        {"alRight", Align::Right},
        {"alClient", Align::Client},
    }};
    for (const auto& [text, align] : names) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) {
            return align;
        }
    }
    return std::nullopt;
}

namespace {

// Places one item against an edge of the free area and takes its room off that area.
QRectF placeAtEdge(QRectF& free, const AlignItem& item, Align edge) {
    const QMarginsF& m = item.margins;
    QRectF r;
    switch (edge) {
    case Align::MostTop:
    case Align::Top:
        r = QRectF(free.left() + m.left(), free.top() + m.top(),
                   free.width() - m.left() - m.right(), item.design.height());
        free.setTop(r.bottom() + m.bottom());
        break;
    case Align::MostBottom:
    case Align::Bottom:
        r = QRectF(free.left() + m.left(), free.bottom() - m.bottom() - item.design.height(),
                   free.width() - m.left() - m.right(), item.design.height());
        free.setBottom(r.top() - m.top());
        break;
    case Align::MostLeft:
    case Align::Left:
        r = QRectF(free.left() + m.left(), free.top() + m.top(), item.design.width(),
                   free.height() - m.top() - m.bottom());
        free.setLeft(r.right() + m.right());
        break;
    case Align::MostRight:
    case Align::Right:
        r = QRectF(free.right() - m.right() - item.design.width(), free.top() + m.top(),
                   item.design.width(), free.height() - m.top() - m.bottom());
        free.setRight(r.left() - m.left());
        break;
    case Align::Client:
        r = free.marginsRemoved(m);
        break;
    case Align::None:
        r = item.design;
        break;
    }
    if (r.width() < 0) {
        r.setWidth(0);
    }
    if (r.height() < 0) {
        r.setHeight(0);
    }
    return r;
}

} // namespace

std::vector<QRectF> alignItems(const QRectF& parent, const QMarginsF& padding,
                               std::span<const AlignItem> items) {
    std::vector<QRectF> rects;
    rects.reserve(items.size());
    for (const AlignItem& item : items) {
        rects.push_back(item.design);
    }
    static constexpr std::array<Align, 9> order{
        Align::MostTop, Align::MostBottom, Align::MostLeft, Align::MostRight, Align::Top,
        Align::Bottom,  Align::Left,       Align::Right,    Align::Client};
    QRectF free = parent.marginsRemoved(padding);
    for (Align kind : order) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].align == kind && items[i].visible) {
                rects[i] = placeAtEdge(free, items[i], kind);
            }
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].align == Align::None) {
            rects[i] = items[i].design.translated(parent.topLeft());
        }
    }
    return rects;
}

} // namespace app
