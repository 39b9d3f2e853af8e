#pragma once

#include <QCheckBox>

namespace app {

// A box choosing a field the search looks in: a check box that also changes on Return while it
// has the focus, as it does on Space and on a click; the platform's check box lets Return pass
// to its window.
class FieldCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit FieldCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace app
