#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

namespace app {

class ArticleDelegate;

// The article list: entries of one height one below the other, painted only where visible. It is
// a table of one column without headers or grid, since a QListView lays out every row at each
// show and refill, while a table's rows share one height and cost nothing to lay out.
// A press on an entry's button goes to that button alone: it neither selects the entry nor
// counts towards the list's double click; the button's action runs when the press is released
// over it. A press takes the focus before it is resolved, so an unreported edit of the search
// field is reported, and its search done, first; a press held while the list is refilled is
// resolved again at its place in the new list. Tab into the list with no entry selected selects
// its current entry (the first, in a list just filled); any other focus marks no entry there.
// The keyboard reaches the selected entry's buttons: Return and Enter run its open button's
// action, the platform's Save key its save button's; its context menu offers both.
class ArticleListView : public QTableView {
    Q_OBJECT

public:
    explicit ArticleListView(QWidget* parent = nullptr);

    void setArticleDelegate(ArticleDelegate* delegate);
    ArticleDelegate* articleDelegate() const { return m_delegate; }
    // Screen readers hear of every refill of the model set here.
    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    // A double click that the list itself received, raised before the second press reaches the
    // selection.
    void listDoubleClicked();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Hit {
        QPersistentModelIndex index;
        int templateObject = -1; // the entry template's object hit, or -1
        bool isButton() const { return index.isValid() && templateObject >= 0; }
    };

    Hit buttonAt(const QPoint& pos) const;
    void setHover(const Hit& hit);
    void showPressed();
    // Forgets the press of a button, which then looks pushed in no more.
    void releasePress();
    // The entry the keyboard acts on: the current one, when it is selected.
    QModelIndex keyboardEntry() const;
    // Runs an entry's action held in a model role (the open or save button's).
    static void runAction(const QModelIndex& index, int role);

    ArticleDelegate* m_delegate = nullptr;
    // The button under a left press that is still held, and where the press was.
    Hit m_pressed;
    bool m_buttonHeld = false;
    QPoint m_pressPos;
};

} // namespace app
