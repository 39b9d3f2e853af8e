/*
 * Paints the states of an article entry: glow, pressed button and selection band. The glow takes
 * the most work: glowImage draws the picture into a padded image in device pixels, blurs its alpha
 * and tints it gold, and paintGlow keeps the result and draws it back in logical coordinates. The
 * static cache has no lock, so paintGlow belongs on the GUI thread. The other pieces are drawn
 * afresh on each call.
 */
#include "style/EntryLook.h"

#include "style/Palette.h"
#include "style/Shapes.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace style {

namespace {

// One pass of a box blur of the alpha channel along rows (horizontal) or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal) {
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // The line's alphas are copied first, since writing a pixel in place would spoil values that
    // later sums still subtract.
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const auto pixel = [&](int i) -> QRgb* {
            const int x = horizontal ? i : line, y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        };
        for (int i = 0; i < length; ++i) {
            source[static_cast<size_t>(i)] = qAlpha(*pixel(i));
        }
        // A running sum makes the cost per pixel independent of the radius. Places outside the
        // line count as 0 while the divisor stays the full window, so alpha thins out at the ends:
        // with radius 1, the alphas 0, 255, 0 become 85, 85, 85.
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length) {
                sum += source[static_cast<size_t>(i)];
            }
        }
        for (int i = 0; i < length; ++i) {
            *pixel(i) = qRgba(0, 0, 0, sum / window);
            const int leaving = i - radius, entering = i + radius + 1;
            if (leaving >= 0) {
                sum -= source[static_cast<size_t>(leaving)];
            }
            if (entering < length) {
                sum += source[static_cast<size_t>(entering)];
            }
        }
    }
}

QImage glowImage(const QPixmap& picture, QSize deviceSize, int deviceRadius) {
    // Each of the three passes spreads the shape by one radius, so this margin is just enough to
    // keep the halo from being cut off.
    const int pad = 3 * deviceRadius;
    QImage image(deviceSize + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the blur writes to the image's pixels directly.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint(pad, pad), deviceSize), picture);
    }
    // Three box passes each way come close to a Gaussian of the same reach.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, deviceRadius, true);
        boxBlurAlpha(image, deviceRadius, false);
    }
    // The halo is the blurred shape, brightened so that the glow is strong at the edge.
    const QColor gold = QColor::fromRgba(palette::glow);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Doubling turns an alpha of 64 into 128; from 128 upwards the result is held at 255.
            const int a = qMin(255, qAlpha(line[x]) * 2);
            // The image format is premultiplied, so each colour channel must be scaled by a / 255
            // and may not exceed alpha.
            line[x] = qRgba(gold.red() * a / 255, gold.green() * a / 255, gold.blue() * a / 255, a);
        }
    }
    return image;
}

} // namespace

void paintGlow(QPainter& painter, const QRectF& pictureRect, const QPixmap& picture) {
    if (picture.isNull() || pictureRect.isEmpty()) {
        return;
    }
    // Size and radius are worked out in device pixels to keep the glow sharp on scaled screens.
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize deviceSize(qRound(pictureRect.width() * dpr), qRound(pictureRect.height() * dpr));
    // At least 1, since a radius of 0 would neither blur the shape nor leave a margin for the
    // halo.
    const int radius = qMax(1, qRound(palette::glowSoftness * metrics::glowReach * dpr / 2.0));
    // The last glow is kept: only the button under the pointer glows, one picture at a time.
    static qint64 cachedKey = 0;
    static QSize cachedSize;
    static int cachedRadius = 0;
    static QImage cached;
    // cacheKey() changes when the pixmap's contents do. Size and radius catch a new layout or a
    // move to a screen with another scale.
    if (cachedKey != picture.cacheKey() || cachedSize != deviceSize || cachedRadius != radius) {
        cached = glowImage(picture, deviceSize, radius);
        cachedKey = picture.cacheKey();
        cachedSize = deviceSize;
        cachedRadius = radius;
    }
    // The image's margin turned back into logical units: a radius of 8 at a ratio of 2 is 24
    // device pixels, so 12 here. It must match pad in glowImage, or the halo would not line up
    // with the picture.
    const qreal pad = 3.0 * radius / dpr;
    painter.save();
    painter.setOpacity(painter.opacity() * palette::glowOpacity);
    painter.drawImage(pictureRect.adjusted(-pad, -pad, pad, pad), cached);
    painter.restore();
}

QRectF pressedRect(const QRectF& pictureRect) {
    // A little smaller and a pixel lower, as a key pushed into its place.
    const qreal inset = std::max(1.0, pictureRect.width() * 0.04);
    // A picture 50 wide gets an inset of 2 and is drawn 46 wide; at 25 or less the inset stays at
    // 1.
    return pictureRect.adjusted(inset, inset, -inset, -inset).translated(0, 1);
}

void paintPressed(QPainter& painter, const QRectF& pictureRect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(palette::pressedShade));
    // Fills the full pictureRect, so some shade stays visible around the smaller picture drawn
    // over it.
    painter.drawEllipse(pictureRect);
    painter.restore();
}

void paintSelection(QPainter& painter, const QRectF& entryRect, bool listHasFocus) {
    const auto& stops = listHasFocus ? palette::focusedSelection : palette::selection;
    // Runs upwards: stops[0] colours the bottom edge and stops[2] the top.
    QLinearGradient gradient(entryRect.bottomLeft(), entryRect.topLeft());
    gradient.setColorAt(0, QColor::fromRgba(stops[0]));
    gradient.setColorAt(palette::selectionMiddleStop, QColor::fromRgba(stops[1]));
    gradient.setColorAt(1, QColor::fromRgba(stops[2]));
    painter.save();
    painter.fillRect(entryRect, gradient);
    painter.restore();
    if (listHasFocus) {
        // Drawn after the band, which would otherwise cover it.
        paintFocusMark(painter, entryRect, QColor::fromRgba(palette::focusedSelectionOutline));
    }
}

} // namespace style
