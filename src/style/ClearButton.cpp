/*
 * A round button that lives inside a line edit and paints itself from one hover level. Enter and
 * leave events move the fader, whose updates lead to paintEvent and the static paint. The button
 * also filters the events of its field, so that it is placed anew whenever the field changes size.
 */
#include "style/ClearButton.h"

#include "style/Fader.h"
#include "style/Palette.h"
#include "style/Shapes.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace style {

ClearButton::ClearButton(QWidget* parent) : QAbstractButton(parent), m_hover(new Fader(this, 0)) {
    setObjectName(QStringLiteral("clearbutton"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

ClearButton* ClearButton::attachTo(QLineEdit* field) {
    if (field == nullptr) {
        return nullptr;
    }
    auto* button =
        field->findChild<ClearButton*>(QStringLiteral("clearbutton"), Qt::FindDirectChildrenOnly);
    if (button == nullptr) {
        button = new ClearButton(field);
        field->installEventFilter(button);
        // A child added to a parent already on screen stays hidden until shown; in a field not yet
        // visible it appears together with the field.
        if (field->isVisible()) {
            button->show();
        }
    }
    button->placeIn(field);
    return button;
}

void ClearButton::placeIn(const QWidget* field) {
    const int margin = metrics::clearButtonMargin;
    // A field 30 high with a margin of 4 gives a side of 22; one lower than both margins gives 0,
    // not a negative size.
    const int side = qMax(0, field->height() - 2 * margin);
    setGeometry(margin, margin, side, side);
}

bool ClearButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        placeIn(static_cast<QWidget*>(watched));
    }
    // The field still has to handle its own resize, so nothing is held back.
    return false;
}

QSize ClearButton::sizeHint() const {
    return {20, 20};
}

qreal ClearButton::hover() const {
    return m_hover->level();
}

void ClearButton::paint(QPainter& painter, const QRectF& rect, qreal hover) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales whatever opacity the painter came with: with clearHoverOpacity at 0.5, hover 0 gives
    // a factor of 1, 0.4 gives 0.8 and 1 gives 0.5.
    painter.setOpacity(painter.opacity() * (1.0 - (1.0 - metrics::clearHoverOpacity) * hover));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blendColour(palette::clearDisc, palette::clearDiscHover, hover));
    painter.drawEllipse(rect);
    const qreal inset = metrics::clearCrossInset;
    painter.fillPath(crossPath(rect.adjusted(inset, inset, -inset, -inset), 2.0),
                     QColor::fromRgba(palette::clearCross));
    painter.restore();
}

void ClearButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_hover->level());
}

void ClearButton::enterEvent(QEnterEvent* event) {
    m_hover->moveTo(1.0, durations::hover);
    QAbstractButton::enterEvent(event);
}

void ClearButton::leaveEvent(QEvent* event) {
    m_hover->moveTo(0.0, durations::hover);
    QAbstractButton::leaveEvent(event);
}

} // namespace style
