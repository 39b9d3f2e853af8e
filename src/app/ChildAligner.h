#pragma once

#include "app/Align.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace app {

// Places a parent's child widgets by alignment, as Align lays them out, whenever the parent's
// size changes. A hidden child takes no room.
class ChildAligner {
public:
    void add(QWidget* child, Align align, const QRect& design, const QMargins& margins = {});
    void setPadding(const QMargins& padding) { m_padding = padding; }
    void apply(const QRect& parentRect) const;

private:
    struct Child {
        QPointer<QWidget> widget;
        AlignItem item;
    };
    std::vector<Child> m_children;
    QMargins m_padding;
};

// A container that only places its children (the window's strips and list area).
class LayoutWidget : public QWidget {
    Q_OBJECT

public:
    explicit LayoutWidget(QWidget* parent = nullptr);
    ChildAligner& aligner() { return m_aligner; }
    void realign() { m_aligner.apply(rect()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ChildAligner m_aligner;
};

} // namespace app
