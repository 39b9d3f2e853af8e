/*
 * Geometry and painting helpers shared by the drawn controls. The painting functions that change
 * the painter's state save and restore it, so callers may chain them; the framed box is built from
 * two rings around a fill.
 */
#include "style/Shapes.h"

#include <QPainter>

namespace style {

QColor blendColour(QRgb from, QRgb to, qreal t) {
    const QColor a = QColor::fromRgba(from), b = QColor::fromRgba(to);
    // t is clamped, so a value outside 0..1 gives an end colour; halfway from 0 to 255 rounds to
    // 128.
    const auto mix = [t](int x, int y) { return qRound(x + (y - x) * qBound(0.0, t, 1.0)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

QPainterPath crossPath(const QRectF& box, qreal thickness) {
    // Two bands from corner to corner, thickness wide across; their ends are the box's corners.
    const qreal d = thickness / 1.41421356;
    // Cutting d off both sides of a corner gives an end d * 1.414 long, which is thickness again:
    // for 2, d is about 1.41.
    const qreal l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    QPainterPath falling;
    falling.moveTo(l, t + d);
    falling.lineTo(l + d, t);
    falling.lineTo(r, b - d);
    falling.lineTo(r - d, b);
    falling.closeSubpath();
    QPainterPath rising;
    rising.moveTo(r - d, t);
    rising.lineTo(r, t + d);
    rising.lineTo(l + d, b);
    rising.lineTo(l, b - d);
    rising.closeSubpath();
    // United rather than added as two subpaths, which the default odd-even fill would leave hollow
    // where the bars cross.
    return falling.united(rising);
}

void paintRing(QPainter& painter, const QRect& box, QColor colour) {
    if (box.width() < 1 || box.height() < 1) {
        return;
    }
    // Filled rather than stroked, so that it covers exactly the outermost pixels of box.
    QPainterPath path;
    // The inner rect is covered twice and so left out: a 10 x 10 box keeps only the pixels outside
    // its inner 8 x 8.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(box);
    path.addRect(box.adjusted(1, 1, -1, -1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(path, colour);
    painter.restore();
}

void paintFramedBox(QPainter& painter, const QRect& box, QColor fill, QColor outline,
                    QColor innerOutline) {
    // Fill and rings do not overlap, so a translucent fill does not tint the outlines. A 10 x 10
    // box has a 6 x 6 fill.
    painter.fillRect(box.adjusted(2, 2, -2, -2), fill);
    paintRing(painter, box, outline);
    paintRing(painter, box.adjusted(1, 1, -1, -1), innerOutline);
}

void paintFocusMark(QPainter& painter, const QRectF& box, QColor colour) {
    painter.save();
    painter.setPen(QPen(colour, 1.0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Half a pixel inwards puts the middle of the one-wide pen on the box's outermost pixels.
    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

} // namespace style
