#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace app {

class ArticleDelegate;

// The article list: entries of one height one below the other, painted only where visible.
// A press on an entry's button goes to that button alone: it neither selects the entry nor
// counts towards the list's double click; the button's action runs when the press is released
// over it.
class ArticleListView : public QListView {
    Q_OBJECT

public:
    explicit ArticleListView(QWidget* parent = nullptr);

    void setArticleDelegate(ArticleDelegate* delegate);
    ArticleDelegate* articleDelegate() const { return m_delegate; }

Q_SIGNALS:
    // A double click that the list itself received, raised before the second press reaches the
    // selection.
    void listDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Hit {
        QPersistentModelIndex index;
        int object = -1;
        bool isButton() const { return index.isValid() && object >= 0; }
    };

    Hit buttonAt(const QPoint& pos) const;
    void setHover(const Hit& hit);

    ArticleDelegate* m_delegate = nullptr;
    Hit m_pressed;
};

} // namespace app
