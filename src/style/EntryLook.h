#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace style {

// Pieces of the article entries' look that the entry delegate draws.

// The gold glow of an entry button under the pointer: a soft gold halo following the opaque
// shape of picture, drawn behind it; call it, then draw picture into pictureRect.
void paintGlow(QPainter& painter, const QRectF& pictureRect, const QPixmap& picture);

// An entry button held down: a dark shade in its picture's place, then the picture drawn
// pushed in, into pressedRect(pictureRect).
void paintPressed(QPainter& painter, const QRectF& pictureRect);
QRectF pressedRect(const QRectF& pictureRect);

// The selected entry's band: the olive-amber gradient; with a black dotted outline while the
// list has the focus.
void paintSelection(QPainter& painter, const QRectF& entryRect, bool listHasFocus);

} // namespace style
