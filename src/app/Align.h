#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace app {

// How a child is placed in its parent. The "Most" kinds are placed before all others, then
// the plain edge kinds, then Client, which takes what is left; None keeps the child's own
// position and size.
enum class Align {
    None,
    MostTop,
    MostBottom,
    MostLeft,
    MostRight,
    Top,
    Bottom,
    Left,
    Right,
    Client
};

std::optional<Align> alignFromName(const QString& name); // "alMostRight", "alClient", ...

struct AlignItem {
    Align align = Align::None;
    QRectF design;     // position (for None) and size as designed
    QMarginsF margins; // kept free around the child
    bool visible = true;
};

// The place of every item in a parent occupying `parent` with the given padding, in the
// coordinates of `parent`. Aligned items share the padded area, items of one kind in the order
// given; unaligned ones keep their design place relative to the parent's corner. Hidden items
// take no room.
std::vector<QRectF> alignItems(const QRectF& parent, const QMarginsF& padding,
                               std::span<const AlignItem> items);

} // namespace app
