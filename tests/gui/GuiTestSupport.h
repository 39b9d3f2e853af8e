#pragma once

#include "app/ArticleListModel.h"
#include "app/MessageBoxes.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringList>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace guitest {

// Message boxes that record what they were asked to show and answer OK at once; a test may
// look at the window while the plain box is up, through whileShown.
class RecordingBoxes : public app::MessageBoxes {
public:
    void showPlain(const QString& text) override {
        plain << text;
        if (whileShown) {
            whileShown();
        }
    }
    void showStartupError(const QString& text) override { startup << text; }
    QStringList plain;
    QStringList startup;
    std::function<void()> whileShown;
};

// Installs recording boxes for the life of the object.
class AnsweredBoxes {
public:
    AnsweredBoxes() {
        auto boxes = std::make_unique<RecordingBoxes>();
        m_boxes = boxes.get();
        app::MessageBoxes::install(std::move(boxes));
    }
    ~AnsweredBoxes() { app::MessageBoxes::install(nullptr); }
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;
    RecordingBoxes* operator->() const { return m_boxes; }

private:
    RecordingBoxes* m_boxes = nullptr;
};

// Typed as a keyboard would, any text: QTest::keyClicks takes Latin-1 only.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}
inline void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(widget, key, modifiers);
}
inline void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

// A double click as the window system delivers it: press, release, double-click press, release.
inline void doubleClickAt(QWidget* widget, const QPoint& pos) {
    QTest::mousePress(widget, Qt::LeftButton, {}, pos);
    QMouseEvent press(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(widget, &release);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

inline QPixmap solidPicture(int width, int height, QRgb colour) {
    QPixmap pixmap(width, height);
    pixmap.fill(QColor::fromRgba(colour));
    return pixmap;
}

// The ids of the listed entries in list order, "-" for an empty list.
inline QString listedIds(const app::ArticleListModel& model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.data(model.index(row), app::ArticleListModel::IdRole).toString();
    }
    return ids.isEmpty() ? QStringLiteral("-") : ids.join(u' ');
}

// Whether two colours differ by at most `tolerance` in each channel.
inline bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace guitest
