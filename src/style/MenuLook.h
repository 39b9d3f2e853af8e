#pragma once

#include <QObject>
#include <QRect>

class QMenu;
class QPainter;

namespace style {

// The dark look of the search field's context menu: a grey panel with a soft black shadow
// towards the lower right, items with a light gradient highlight, a check column at the left,
// the shortcut text at the right. The menu's window is translucent so that the shadow can fall
// beyond the panel; the style sheet leaves room for it.
class MenuLook : public QObject {
    Q_OBJECT
public:
    static MenuLook* install(QMenu* menu);

    // The panel within the menu's rect: all of it but the shadow's room at the right and bottom.
    static QRect panelRect(const QRect& menuRect);
    static void paintPanel(QPainter& painter, const QRect& panel);
    static void paint(QPainter& painter, const QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MenuLook(QMenu* menu);

    QMenu* m_menu;
};

} // namespace style
