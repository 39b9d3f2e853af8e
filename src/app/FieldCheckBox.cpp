#include "app/FieldCheckBox.h"

#include <QKeyEvent>

namespace app {

FieldCheckBox::FieldCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void FieldCheckBox::keyPressEvent(QKeyEvent* event) {
    // Held down, Return changes the box once, like Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            click();
        }
        event->accept();
        return;
    }
    QCheckBox::keyPressEvent(event);
}

} // namespace app
