/*
 * Draws a QCheckBox and takes over its mouse input from an event filter on the box. Enter, Leave
 * and toggled set the target of one of two faders. Each fader step asks the box for an update,
 * which comes back to the filter as a Paint event and is drawn with the levels of that moment.
 * Clicks end in the box's own click(), so its state and signals stay those of an ordinary check
 * box.
 */
#include "style/CheckBoxLook.h"

#include "style/Palette.h"
#include "style/Shapes.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

namespace style {

CheckBoxLook::CheckBoxLook(QCheckBox* box)
    : QObject(box), m_box(box), m_hover(new Fader(box, 0.0)),
      m_mark(new Fader(box, box->isChecked() ? 1.0 : 0.0)) {
    setObjectName(QStringLiteral("CheckBox1Style1"));
    // Following toggled, not the mouse, lets the cross also animate when the keyboard or code
    // changes the state.
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        m_mark->moveTo(on ? 1.0 : 0.0, on ? durations::checkMark : durations::uncheckMark);
    });
    box->installEventFilter(this);
    box->update();
}

CheckBoxLook* CheckBoxLook::install(QCheckBox* box) {
    if (box == nullptr) {
        return nullptr;
    }
    if (CheckBoxLook* existing = of(box)) {
        return existing;
    }
    return new CheckBoxLook(box);
}

// The constructor makes the look a direct child of the box, so a search by type one level deep
// finds it; install relies on this to avoid a second look.
CheckBoxLook* CheckBoxLook::of(const QCheckBox* box) {
    return box == nullptr ? nullptr
                          : box->findChild<CheckBoxLook*>(QString(), Qt::FindDirectChildrenOnly);
}

void CheckBoxLook::paint(QPainter& painter, const QRect& rect, const QString& caption,
                         const QFont& font, qreal hover, qreal mark, bool focused) {
    using namespace metrics;
    painter.save();
    // QRect::right() is left + width - 1, hence the + 1: in a rect from 0, 100 wide, a column of
    // 20 starts at 99 - 20 + 1 = 80.
    const QRect column(rect.right() - checkColumn + 1, rect.top(), checkColumn, rect.height());
    const QRect square(column.left() + (checkColumn - checkSquare) / 2,
                       column.top() + (column.height() - checkSquare) / 2, checkSquare,
                       checkSquare);
    paintFramedBox(painter, square,
                   blendColour(palette::checkSquare, palette::checkSquareHover, hover),
                   QColor::fromRgba(palette::checkOutline), QColor::fromRgba(palette::checkInline));
    if (mark > 0.0) {
        const qreal inset = (checkSquare - checkCross) / 2.0;
        const QRectF crossBox = QRectF(square).adjusted(inset, inset, -inset, -inset);
        QColor colour = QColor::fromRgba(palette::checkMark);
        colour.setAlphaF(static_cast<float>(colour.alphaF() * qBound(0.0, mark, 1.0)));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(crossPath(crossBox, 2.0), colour);
    }
    const QRect captionBox(rect.left() + checkCaptionMargin, rect.top() + checkCaptionTop,
                           rect.width() - checkColumn - 2 * checkCaptionMargin,
                           rect.height() - checkCaptionTop);
    // AlignAbsolute keeps the caption at the right edge; without it, the right-to-left direction
    // set next would mirror AlignRight to the left.
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(palette::checkCaption));
    painter.drawText(QRectF(captionBox), caption, option);
    if (focused) {
        // The bounding rectangle of the drawn text, not captionBox, so the mark hugs the caption;
        // the intersection keeps the widened mark inside rect.
        const QRectF ink = painter.boundingRect(QRectF(captionBox), caption, option);
        paintFocusMark(painter, ink.adjusted(-2, -1, 2, 1).intersected(QRectF(rect)),
                       QColor::fromRgba(palette::focusMark));
    }
    painter.restore();
}

// Returns true for what it has dealt with, which keeps the event from QCheckBox's own hit test.
// Other buttons get false and go on to the box.
bool CheckBoxLook::handleMouse(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A move event reports no button in button(), so moves are let through here and judged by
    // buttons() below.
    if (mouse->button() != Qt::LeftButton && event->type() != QEvent::MouseMove) {
        return false;
    }
    const bool inside = m_box->rect().contains(mouse->position().toPoint());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if ((m_box->focusPolicy() & Qt::ClickFocus) != 0) {
            m_box->setFocus(Qt::MouseFocusReason);
        }
        m_box->setDown(true);
        return true;
    case QEvent::MouseMove:
        if ((mouse->buttons() & Qt::LeftButton) != 0) {
            // Dragging out of the box with the button held lifts it and dragging back presses it
            // again, so a release outside cancels the click.
            m_box->setDown(inside);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_box->isDown() && inside) {
            m_box->setDown(false);
            // click() changes the state and emits the signals; toggled then starts the cross
            // animation set up in the constructor.
            m_box->click();
        } else {
            m_box->setDown(false);
        }
        return true;
    default:
        return false;
    }
}

bool CheckBoxLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_box) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_box);
        // As the platform styles do, the focus is marked once the keyboard has moved it.
        const bool focused =
            m_box->hasFocus() && m_box->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        paint(painter, m_box->rect(), m_box->text(), m_box->font(), hover(), mark(), focused);
        // True ends the paint event here; otherwise the box would paint its platform look over
        // this one.
        return true;
    }
    case QEvent::Enter:
        m_hover->moveTo(1.0, durations::hover);
        return false;
    case QEvent::Leave:
        m_hover->moveTo(0.0, durations::hover);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // A disabled box skips handleMouse, and its mouse events take the normal Qt path.
        return m_box->isEnabled() && handleMouse(event);
    default:
        return false;
    }
}

} // namespace style
