/*
 * Draws a whole context menu in place of QMenu's own painting. Installing the look attaches one
 * filter object to the menu, makes its window translucent and widens its margins. From then on the
 * filter takes the menu's paint events, clears the window and paints in layers: shadow, panel,
 * then the visible items in the cells that QMenu's layout gives. Layout and input handling stay
 * with QMenu, so the drawing must agree with the margins set here.
 */
#include "style/MenuLook.h"

#include "style/Palette.h"
#include "style/Shapes.h"

#include <QEvent>
#include <QIcon>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace style {

namespace {

void paintShadow(QPainter& painter, const QRect& panel) {
    // A blurred copy of the panel, offset along 45 degrees; the blur is a stack of growing,
    // fainter rects, which for a rectangle is what a box blur gives.
    const qreal offset = metrics::menuShadowDistance * std::cos(M_PI / 4.0);
    const qreal radius = metrics::menuShadowSoftness * 15.0;
    const int steps = qMax(1, qRound(radius * 2));
    QColor colour = QColor::fromRgba(palette::menuShadow);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF core = QRectF(panel).translated(offset, offset);
    // With a radius of 3 there are 6 steps and so 7 rects, their growth running from 1.5 down to
    // -1.5. Each has the same alpha, 0.5 / 7 or about 0.07; the edge fades because fewer rects
    // overlap there. With the offset of about 2.8 the shadow reaches some 4.3 pixels past the
    // panel, within the 8 of menuShadowRoom.
    for (int i = steps; i >= 0; --i) {
        const qreal grow = radius * (static_cast<qreal>(i) / steps) - radius / 2.0;
        colour.setAlphaF(static_cast<float>(metrics::menuShadowOpacity / (steps + 1)));
        painter.setBrush(colour);
        painter.drawRect(core.adjusted(-grow, -grow, grow, grow));
    }
    painter.restore();
}

void paintCheckMark(QPainter& painter, const QRectF& box) {
    QPainterPath tick;
    tick.moveTo(box.left(), box.top() + box.height() * 0.55);
    tick.lineTo(box.left() + box.width() * 0.38, box.bottom());
    tick.lineTo(box.right(), box.top());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(palette::menuText), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

void paintArrow(QPainter& painter, const QRect& column) {
    const QPointF centre = QRectF(column).center();
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 3.5, centre.y() - 4);
    arrow.lineTo(centre.x() + 3.5, centre.y());
    arrow.lineTo(centre.x() - 3.5, centre.y() + 4);
    arrow.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, QColor::fromRgba(palette::menuArrow));
    painter.restore();
}

void paintItem(QPainter& painter, const QMenu& menu, const QAction& action, const QRect& cell) {
    using namespace metrics;
    if (action.isSeparator()) {
        painter.fillRect(QRect(cell.left() + 3, cell.top() + 2, cell.width() - 6, 1),
                         QColor::fromRgba(palette::menuSeparator));
        return;
    }
    const QRect item = cell.adjusted(1, 1, -1, -1);
    if (&action == menu.activeAction()) {
        QLinearGradient gradient(item.topLeft(), item.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgba(palette::menuHighlight[0]));
        gradient.setColorAt(palette::menuHighlightMiddleStop,
                            QColor::fromRgba(palette::menuHighlight[1]));
        gradient.setColorAt(1, QColor::fromRgba(palette::menuHighlight[2]));
        // The gradient stays one pixel inside item, as the ring takes the outermost pixels.
        painter.fillRect(item.adjusted(1, 1, -1, -1), gradient);
        paintRing(painter, item, QColor::fromRgba(palette::menuHighlightOutline));
    }
    const QRect checkColumn(item.left(), item.top(), menuCheckColumn, item.height());
    if (action.isCheckable() && action.isChecked()) {
        // QRect::center() names a pixel, so 0.5 is added to reach that pixel's middle. In the
        // 25-wide column the centre is 12, and 12 - 5.5 + 0.5 = 7 leaves 7 pixels free on each
        // side of the 11-wide mark.
        const QRectF mark(checkColumn.center().x() - menuCheckMark / 2.0 + 0.5,
                          checkColumn.center().y() - menuCheckMark / 2.0 + 0.5, menuCheckMark,
                          menuCheckMark);
        paintCheckMark(painter, mark);
    } else if (!action.icon().isNull()) {
        action.icon().paint(&painter, checkColumn.adjusted(4, 4, -4, -4), Qt::AlignCenter,
                            action.isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    // One past the last pixel, since QRect::right() is left + width - 1. A submenu's arrow column
    // moves this edge inwards for the shortcut and caption.
    int right = item.right() + 1;
    if (action.menu() != nullptr) {
        right -= menuArrowColumn;
        paintArrow(painter, QRect(right, item.top(), menuArrowColumn, item.height()));
    }
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString caption = tab < 0 ? text : text.left(tab);
    QString shortcut = tab < 0 ? QString() : text.mid(tab + 1);
    // Text after the first tab wins; the action's own key sequence serves only when there is none.
    if (shortcut.isEmpty() && !action.shortcut().isEmpty()) {
        shortcut = action.shortcut().toString(QKeySequence::NativeText);
    }
    painter.save();
    painter.setFont(menu.font());
    const QFontMetrics fm(menu.font());
    int captionRight = right - menuCaptionMargin;
    if (!shortcut.isEmpty()) {
        const int shortcutWidth = fm.horizontalAdvance(shortcut);
        const QRect shortcutBox(right - menuShortcutRight - shortcutWidth, item.top(),
                                shortcutWidth, item.height());
        painter.setPen(QColor::fromRgba(palette::menuShortcut));
        painter.drawText(shortcutBox, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                         shortcut);
        captionRight = shortcutBox.left() - menuShortcutLeft;
    }
    // For a cell 200 wide at x 0, the caption starts at 1 + 25 + 8 = 34 and ends at 191; a
    // shortcut 40 wide takes 153 to 193 and pulls that end back to 141.
    const int captionLeft = checkColumn.right() + 1 + menuCaptionMargin;
    painter.setPen(
        QColor::fromRgba(action.isEnabled() ? palette::menuText : palette::menuDisabledText));
    painter.drawText(
        QRect(captionLeft, item.top(), qMax(0, captionRight - captionLeft), item.height()),
        Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextHideMnemonic, caption);
    painter.restore();
}

} // namespace

MenuLook::MenuLook(QMenu* menu) : QObject(menu), m_menu(menu) {
    setObjectName(QStringLiteral("menuviewstyle"));
    menu->setAttribute(Qt::WA_TranslucentBackground);
    // The sheet's padding is the same on both sides; the items keep 11 from the panel's right
    // and bottom, and the shadow its room beyond.
    const int extra =
        metrics::menuItemsRightBottom - metrics::menuItemsLeftTop + metrics::menuShadowRoom;
    // 11 - 3 + 8 = 16 at the right and bottom, on top of the sheet's padding.
    menu->setContentsMargins(0, 0, extra, extra);
    menu->installEventFilter(this);
}

MenuLook* MenuLook::install(QMenu* menu) {
    if (menu == nullptr) {
        return nullptr;
    }
    // Only direct children count, so the look of a submenu parented to this menu is not mistaken
    // for its own. A repeated call returns the first filter instead of adding another.
    if (auto* existing = menu->findChild<MenuLook*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new MenuLook(menu);
}

QRect MenuLook::panelRect(const QRect& menuRect) {
    return menuRect.adjusted(0, 0, -metrics::menuShadowRoom, -metrics::menuShadowRoom);
}

void MenuLook::paintPanel(QPainter& painter, const QRect& panel) {
    // The shadow must come first: the opaque panel then covers the part of it that lies beneath.
    paintShadow(painter, panel);
    const QColor fill = QColor::fromRgba(palette::menuPanel);
    paintFramedBox(painter, panel, fill, QColor::fromRgba(palette::menuOutline), fill);
}

void MenuLook::paint(QPainter& painter, const QMenu& menu) {
    paintPanel(painter, panelRect(menu.rect()));
    for (QAction* action : menu.actions()) {
        if (!action->isVisible()) {
            continue;
        }
        const QRect cell = menu.actionGeometry(action);
        if (!cell.isEmpty()) {
            paintItem(painter, menu, *action, cell);
        }
    }
}

bool MenuLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menu && event->type() == QEvent::Paint) {
        QPainter painter(m_menu);
        // Source mode replaces the pixels, alpha included; a transparent fill in SourceOver would
        // change nothing. The switch back lets the shadow's faint rects add up.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_menu->rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paint(painter, *m_menu);
        // Stops the event here, so that QMenu does not paint its own look over this one.
        return true;
    }
    return false;
}

} // namespace style
