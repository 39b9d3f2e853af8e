#pragma once

#include <QObject>
#include <QVariantAnimation>

class QWidget;

namespace style {

// One animated level from 0 to 1 of a widget's look (hover, check mark); every change repaints
// the widget. A move of 0 ms takes effect at once.
class Fader : public QObject {
    Q_OBJECT
public:
    Fader(QWidget* target, qreal level);

    qreal level() const { return m_level; }
    void moveTo(qreal to, int milliseconds);

private:
    QWidget* m_target;
    QVariantAnimation m_animation;
    qreal m_level;
};

} // namespace style
