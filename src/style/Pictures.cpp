#include "style/Pictures.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace style {

QPixmap renderPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio) {
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || logicalSize.isEmpty() || !(devicePixelRatio > 0)) {
        return {};
    }
    const QSize device(static_cast<int>(std::ceil(logicalSize.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(logicalSize.height() * devicePixelRatio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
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
