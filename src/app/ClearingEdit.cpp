#include "app/ClearingEdit.h"

#include "style/ClearButton.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace app {

ClearingEdit::ClearingEdit(QWidget* parent)
    : QLineEdit(parent), m_clearButton(style::ClearButton::attachTo(this)) {
    connect(m_clearButton, &style::ClearButton::clicked, this, &ClearingEdit::clearByButton);
    // Every change the user makes (keys, cut, paste, undo, drop) emits textEdited just before
    // textChanged; a textChanged without it is the program's.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_edited = true;
        m_userChange = true;
    });
    connect(this, &QLineEdit::textChanged, this, &ClearingEdit::onTextChanged);
}

void ClearingEdit::onTextChanged() {
    if (m_userChange) {
        m_userChange = false;
        return;
    }
    if (!m_clearing) {
        report();
    }
}

void ClearingEdit::clearByButton() {
    const bool changed = !text().isEmpty() || m_edited;
    setFocus(Qt::OtherFocusReason);
    m_clearing = true;
    clear();
    m_clearing = false;
    if (changed) {
        report();
    }
}

void ClearingEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        reportIfEdited();
    }
}

void ClearingEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking over leaves the focus here, to come back to it. A field
    // that is no longer shown (its window closing) reports nothing either.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
        reportIfEdited();
    }
}

void ClearingEdit::reportIfEdited() {
    if (m_edited) {
        report();
    }
}

void ClearingEdit::report() {
    m_edited = false;
    Q_EMIT changeReported();
}

} // namespace app
