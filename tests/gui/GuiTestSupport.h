#pragma once

#include "app/MessageBoxes.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <cstdlib>
#include <memory>

namespace guitest {

// Message boxes that record what they were asked to show and answer OK at once.
class RecordingBoxes : public app::MessageBoxes {
public:
    void showPlain(const QString& text) override { plain << text; }
    void showStartupError(const QString& text) override { startup << text; }
    QStringList plain;
    QStringList startup;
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

inline QPixmap solidPicture(int width, int height, QRgb colour) {
    QPixmap pixmap(width, height);
    pixmap.fill(QColor::fromRgba(colour));
    return pixmap;
}

// Whether two colours differ by at most `tolerance` in each channel.
inline bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace guitest
