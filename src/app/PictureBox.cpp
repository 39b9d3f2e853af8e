#include "app/PictureBox.h"

#include <QPainter>

namespace app {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureBox::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QSizeF size = m_picture.deviceIndependentSize();
    const QSizeF box = QSizeF(this->size());
    if (size.width() > box.width() || size.height() > box.height()) {
        size = size.scaled(box, Qt::KeepAspectRatio);
    }
    const QRectF target((box.width() - size.width()) / 2, (box.height() - size.height()) / 2,
                        size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_picture, m_picture.rect());
}

} // namespace app
