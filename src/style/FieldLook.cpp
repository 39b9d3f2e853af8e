#include "style/FieldLook.h"

#include "style/ClearButton.h"
#include "style/MenuLook.h"
#include "style/Palette.h"
#include "style/Shapes.h"

#include <QChildEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

namespace style {

FieldLook::FieldLook(QLineEdit* field)
    : QObject(field), m_field(field), m_clearButton(ClearButton::attachTo(field)) {
    setObjectName(QStringLiteral("clearingeditstyle"));
    field->installEventFilter(this);
    // A menu the field already made (none usually: it makes one per right click).
    for (QMenu* menu : field->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        MenuLook::install(menu);
    }
    field->update();
}

FieldLook* FieldLook::install(QLineEdit* field) {
    if (field == nullptr) {
        return nullptr;
    }
    if (auto* existing = field->findChild<FieldLook*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new FieldLook(field);
}

void FieldLook::paintBox(QPainter& painter, const QRect& box) {
    paintFramedBox(painter, box, QColor::fromRgba(palette::fieldFill),
                   QColor::fromRgba(palette::fieldOutline), QColor::fromRgba(palette::fieldInline));
}

bool FieldLook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field) {
        return false;
    }
    if (event->type() == QEvent::Paint) {
        // Behind the text: the field paints its text, selection and caret after this.
        QPainter painter(m_field);
        paintBox(painter, m_field->rect());
    } else if (event->type() == QEvent::ChildPolished) {
        // The context menu is made anew on every right click and polished before it is shown.
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child())) {
            MenuLook::install(menu);
        }
    }
    return false;
}

} // namespace style
