#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRect>

class QPainter;

namespace style {

// The colour t of the way (0..1) from one colour to another, alpha included.
QColor blendColour(QRgb from, QRgb to, qreal t);

// A cross (×) filling box, its bars thickness wide, as a filled outline.
QPainterPath crossPath(const QRectF& box, qreal thickness);

// A one-pixel outline just inside box, on whole pixels.
void paintRing(QPainter& painter, const QRect& box, QColor colour);

// The keyboard focus mark: a dotted one-pixel outline just inside box.
void paintFocusMark(QPainter& painter, const QRectF& box, QColor colour);

// A sharp-cornered box of whole pixels: fill, a one-pixel outline and a second one-pixel outline
// inset by one pixel, as the square of a check box and the search field's box are drawn.
void paintFramedBox(QPainter& painter, const QRect& box, QColor fill, QColor outline,
                    QColor innerOutline);

} // namespace style
