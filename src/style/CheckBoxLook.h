#pragma once

#include <QObject>

#include "style/Fader.h"

class QCheckBox;
class QPainter;
class QFont;

namespace style {

// The dark look of a check box: the box in a column at the right end, the caption against it on
// the left, a dotted mark round the caption while the focus, moved by the keyboard, is on it. It
// paints the box in place of the platform style, animates the hover fill and the cross, and makes
// the whole box clickable (the platform only takes clicks on its own indicator and text, which sit
// elsewhere).
class CheckBoxLook : public QObject {
    Q_OBJECT
public:
    // Gives box this look; the look belongs to the box. Installing twice keeps the first.
    static CheckBoxLook* install(QCheckBox* box);
    static CheckBoxLook* of(const QCheckBox* box);

    // Draws the look into rect: hover 0..1 blends the square's fill to its hover colour, mark
    // 0..1 the cross from transparent to black; focused draws the focus mark.
    static void paint(QPainter& painter, const QRect& rect, const QString& caption,
                      const QFont& font, qreal hover, qreal mark, bool focused = false);

    qreal hover() const { return m_hover->level(); }
    qreal mark() const { return m_mark->level(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CheckBoxLook(QCheckBox* box);
    bool handleMouse(QEvent* event);

    QCheckBox* m_box;
    Fader* m_hover;
    Fader* m_mark;
};

} // namespace style
