/*
 * Turns a picture's resource path, logical size and screen scale into a pixmap with enough device
 * pixels to stay sharp. One of two versions of drawPicture is compiled: with Qt Svg it renders the
 * source directly, otherwise it loads a stored PNG and rescales it if needed. Both give a null
 * image on failure, which renderPicture passes on as a null pixmap.
 */
#include "style/Pictures.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#ifdef PAPERDESK_HAVE_SVG
#include <QSvgRenderer>
#endif

#include <cmath>

namespace style {

namespace {

// Rounds up, so that a fractional size is never short of a pixel: 651 x 60 at 1.25 is 813.75 x 75
// and becomes 814 x 75.
QSize deviceSize(QSize logicalSize, qreal devicePixelRatio) {
    return QSize(static_cast<int>(std::ceil(logicalSize.width() * devicePixelRatio)),
                 static_cast<int>(std::ceil(logicalSize.height() * devicePixelRatio)));
}

#ifdef PAPERDESK_HAVE_SVG
QImage drawPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    const QSize device = deviceSize(logicalSize, devicePixelRatio);
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        return {};
    }
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The image has no pixel ratio yet, so the painter's units are device pixels and the target is
    // the full device size.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    return image;
}
#else
// The rendering of the smallest stored scale at or above the one asked (else the largest),
// scaled smoothly to the pixels asked when it is not the same scale.
QImage drawPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    const QSize device = deviceSize(logicalSize, devicePixelRatio);
    constexpr qreal slack = 1e-3;
    qreal stored = renderedRatios[std::size(renderedRatios) - 1];
    // Takes the first ratio that is large enough, which needs renderedRatios in ascending order. A
    // scale of 1.1 picks 1.25 and shrinks it; 4.0 finds none and enlarges 3.0. The slack lets
    // 1.2505 still use 1.25.
    for (const qreal ratio : renderedRatios) {
        if (ratio + slack >= devicePixelRatio) {
            stored = ratio;
            break;
        }
    }
    QImage image(renderedName(path, logicalSize, stored));
    if (image.isNull() || image.size() == device) {
        return image;
    }
    return image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
#endif

} // namespace

QString renderedName(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    return QStringLiteral(":/rendered/%1-%2x%3@%4.png")
        .arg(QFileInfo(path).completeBaseName())
        .arg(logicalSize.width())
        .arg(logicalSize.height())
        .arg(std::lround(devicePixelRatio * 100));
}

QString renderedPartName(const QString& part, int scale) {
    const QString base = QFileInfo(part).completeBaseName();
    return scale == 1 ? base + QStringLiteral(".png")
                      : QStringLiteral("%1@%2x.png").arg(base).arg(scale);
}

QPixmap renderPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    // Written as a negated comparison so that a NaN ratio is refused too.
    if (logicalSize.isEmpty() || !(devicePixelRatio > 0)) {
        return {};
    }
    QImage image = drawPicture(path, logicalSize, devicePixelRatio);
    if (image.isNull()) {
        return {};
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Makes the pixmap lay out at its logical size although it holds more pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    for (const int size : iconSizes) {
        icon.addPixmap(renderPicture(iconPicture, QSize(size, size), 1.0));
    }
    return icon;
}

} // namespace style
