#pragma once

#include <QCheckBox>

namespace app {

// A check box that also changes on Return while it has the focus, as it does on Space and on a
// click; the platform's check box lets Return pass to its window.
class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace app
