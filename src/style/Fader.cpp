/*
 * Holds a level that a variant animation moves, asking the target widget to repaint at each step.
 */
#include "style/Fader.h"

#include <QWidget>

namespace style {

Fader::Fader(QWidget* target, qreal level) : QObject(target), m_target(target), m_level(level) {
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_level = value.toReal();
        m_target->update();
    });
}

void Fader::moveTo(qreal to, int milliseconds) {
    // Stopped first, so a running animation cannot overwrite the new level.
    m_animation.stop();
    if (milliseconds <= 0 || to == m_level) {
        m_level = to;
        m_target->update();
        return;
    }
    // Starting from the current level lets a fade reversed halfway turn back without a jump.
    m_animation.setStartValue(m_level);
    m_animation.setEndValue(to);
    m_animation.setDuration(milliseconds);
    m_animation.start();
}

} // namespace style
