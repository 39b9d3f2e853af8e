#pragma once

#include <QObject>
#include <QRect>

class QLineEdit;
class QPainter;

namespace style {

class ClearButton;

// The dark look of the search field: a near-black box with an amber outline and a dark inner
// line, painted behind the field's text (the style sheet gives the text area and its colours);
// the round clear button at the left end; the dark look of the field's context menus.
class FieldLook : public QObject {
    Q_OBJECT
public:
    static FieldLook* install(QLineEdit* field);

    static void paintBox(QPainter& painter, const QRect& box);
    ClearButton* clearButton() const { return m_clearButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldLook(QLineEdit* field);

    QLineEdit* m_field;
    ClearButton* m_clearButton;
};

} // namespace style
