#include "app/SearchField.h"

#include "style/ClearButton.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

#include <algorithm>

namespace app {

namespace {

bool isControl(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// What an edit inserts (a paste, a drop) loses the line breaks, tabs and other control
// characters at its ends, which a line copied from a PDF viewer brings with it; those inside it
// become one space each, which is how the field shows them and how the search compares them.
class ControlsAsSpaces : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        if (std::none_of(input.cbegin(), input.cend(), isControl)) {
            m_previous = input;
            return Acceptable;
        }
        // The inserted part: what lies between the text's unchanged start and end.
        qsizetype begin = 0;
        while (begin < input.size() && begin < m_previous.size() &&
               input[begin] == m_previous[begin]) {
            ++begin;
        }
        qsizetype end = input.size();
        qsizetype previousEnd = m_previous.size();
        while (end > begin && previousEnd > begin &&
               input[end - 1] == m_previous[previousEnd - 1]) {
            --end;
            --previousEnd;
        }
        while (begin < end && isControl(input[begin])) {
            input.remove(begin, 1);
            --end;
        }
        while (end > begin && isControl(input[end - 1])) {
            input.remove(--end, 1);
        }
        for (QChar& c : input) {
            c = isControl(c) ? QChar(u' ') : c;
        }
        position = static_cast<int>(end);
        m_previous = input;
        return Acceptable;
    }

private:
    // The text as last accepted, to tell what an edit inserted.
    mutable QString m_previous;
};

} // namespace

SearchField::SearchField(QWidget* parent)
    : QLineEdit(parent), m_clearButton(style::ClearButton::attachTo(this)) {
    setValidator(new ControlsAsSpaces(this));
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
