#include "app/SearchField.h"

#include "style/ClearButton.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace app {

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent), m_clearButton(style::ClearButton::attachTo(this)) {
    connect(m_clearButton, &style::ClearButton::clicked, this, &SearchField::clearByButton);
    m_clearButton->setAccessibleName(QStringLiteral("پاک کردن جستجو"));
    // Every change the user makes (keys, cut, paste, undo, drop) emits textEdited just before
    // textChanged; a textChanged without it is the program's.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_userChange = true;
    });
    connect(this, &QLineEdit::textChanged, this, &SearchField::onTextChanged);
}

void SearchField::onTextChanged() {
    if (m_userChange) {
        m_userChange = false;
        return;
    }
    if (!m_clearing) {
        report();
    }
}

void SearchField::clearByButton() {
    const bool changed = !text().isEmpty() || m_edited;
    setFocus(Qt::OtherFocusReason);
    m_clearing = true;
    clear();
    m_clearing = false;
    if (changed) {
        report();
    }
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reportIfEdited();
    }
}

void SearchField::contextMenuEvent(QContextMenuEvent* event) {
    // Qt's own menu, in the user's language and its direction; the field itself keeps the
    // window's fixed direction.
    if (QMenu* menu = createStandardContextMenu()) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setLayoutDirection(QGuiApplication::layoutDirection());
        menu->popup(event->globalPos());
    }
}

void SearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking over leaves the focus here, to come back to it. A field
    // that is no longer shown (its window closing) reports nothing either.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
        reportIfEdited();
    }
}

void SearchField::reportIfEdited() {
    if (m_edited) {
        report();
    }
}

void SearchField::report() {
    m_edited = false;
    Q_EMIT searchRequested();
}

} // namespace app
