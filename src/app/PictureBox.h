#pragma once

#include <QPixmap>
#include <QWidget>

namespace app {

// A widget that shows one picture at its own size, centred, scaled down only when it is larger
// than the widget. It takes no mouse input.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
};

} // namespace app
