#pragma once

#include <QLineEdit>

namespace style {
class ClearButton;
}

namespace app {

// The search field: it asks for a search only when the user is done with an edit, so that
// nothing runs while they type. Typing, deleting, cutting and pasting only mark the text as
// edited; searchRequested() is emitted, and the mark cleared, when
// - Return is pressed after an edit (the focus stays in the field);
// - the focus moves to another control after an edit; a window losing activation or a popup
//   (the field's context menu) taking the focus is no such move;
// - the clear button empties the field, if it held text or an edit was unreported;
// - the program sets the text to a different value.
// A report runs at once, inside the key press, the focus change or the click that caused it.
// A pasted or dropped line break, tab or other control character becomes a space, and is
// dropped at the ends of what was pasted.
class SearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit SearchField(QWidget* parent = nullptr);

    style::ClearButton* clearButton() const { return m_clearButton; }

    // What the clear button does: the field takes the focus, its text becomes empty, and the
    // change is reported if the text was not empty or an edit was unreported.
    void clearByButton();

Q_SIGNALS:
    void searchRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void report();
    void reportIfEdited();
    void onTextChanged();

    style::ClearButton* m_clearButton = nullptr;
    bool m_edited = false;
    // Set between a user's edit and the text change it causes, and while the clear button
    // empties the field: those changes are not the program's own.
    bool m_userChange = false;
    bool m_clearing = false;
};

} // namespace app
