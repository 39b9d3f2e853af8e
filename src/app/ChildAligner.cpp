/*
 * Works out child widgets' rectangles through alignItems from their stored placements and applies
 * them; a LayoutWidget does so after each resize.
 */
#include "app/ChildAligner.h"

namespace app {

void ChildAligner::add(QWidget* child, Align align, const QRect& design, const QMargins& margins) {
    m_children.push_back(Child{child, AlignItem{align, QRectF(design), QMarginsF(margins), true}});
}

void ChildAligner::apply(const QRect& parentRect) const {
    std::vector<AlignItem> items;
    items.reserve(m_children.size());
    for (const Child& c : m_children) {
        AlignItem item = c.item;
        // Unlike isVisible(), isHidden() is false for a child whose parent is not shown yet, so it
        // gets its room beforehand.
        item.visible = c.widget != nullptr && !c.widget->isHidden();
        items.push_back(item);
    }
    const std::vector<QRectF> rects = alignItems(QRectF(parentRect), QMarginsF(m_padding), items);
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        // A deleted widget keeps its entry, so both vectors' indexes still match.
        if (m_children[i].widget != nullptr) {
            m_children[i].widget->setGeometry(rects[i].toRect());
        }
    }
}

LayoutWidget::LayoutWidget(QWidget* parent) : QWidget(parent) {}

void LayoutWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    realign();
}

} // namespace app
