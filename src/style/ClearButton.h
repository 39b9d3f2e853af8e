#pragma once

#include <QAbstractButton>

class QLineEdit;

namespace style {

class Fader;

// The search field's round clear button: a light cross on a transparent disc; under the pointer
// a grey disc shows behind the cross and the whole button dims to half opacity. It never takes
// the focus. What a click does is the field's business: connect to clicked().
class ClearButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClearButton(QWidget* parent = nullptr);

    // The clear button of field: the one it already has (a child named "clearbutton"), else a
    // new one. Either way it is kept at the field's left end, a square fitted to its height less
    // a margin on every side.
    static ClearButton* attachTo(QLineEdit* field);

    // Draws the button into rect; hover 0..1 runs from the plain to the hovered look.
    static void paint(QPainter& painter, const QRectF& rect, qreal hover);

    qreal hover() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeIn(const QWidget* field);

    Fader* m_hover;
};

} // namespace style
