#include "app/ArticleListView.h"

#include "app/ArticleDelegate.h"
#include "app/ArticleListAccessible.h"
#include "app/ArticleListModel.h"
#include "style/MenuLook.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace app {

ArticleListView::ArticleListView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    // The entries lie 1 pixel inside the list on every side and are clipped there; the scroll
    // bars keep to the list's own edges.
    setViewportMargins(1, 1, 1, 1);
#if QT_CONFIG(accessibility)
    ArticleListAccessible::install();
#endif

    // The Save key works wherever the focus is in the window, as the save button is always at
    // hand.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this,
            [this] { runAction(keyboardEntry(), ArticleListModel::SaveActionRole); });
    addAction(save);
}

void ArticleListView::setArticleDelegate(ArticleDelegate* delegate) {
    m_delegate = delegate;
    setItemDelegate(delegate);
    if (delegate != nullptr) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int height = delegate->sizeHint(option, QModelIndex()).height();
        verticalHeader()->setDefaultSectionSize(height);
        // A wheel step of one entry, as a list scrolls, rather than the table's share of the
        // page.
        verticalScrollBar()->setSingleStep(height);
    }
}

void ArticleListView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    announceRefills(this);
}

void ArticleListView::focusInEvent(QFocusEvent* event) {
    // The list marks the entry that the keys act on, so nothing is marked that they would not
    // act on: Tab into a list without a selection selects its current entry (the first, in a
    // list just filled); the focus coming back with the window, or given by a program, marks
    // none (Qt would mark the first), and the first Down then selects the first entry. A click
    // selects for itself, or, on a button, nothing.
    const bool hadCurrent = currentIndex().isValid();
    QTableView::focusInEvent(event);
    QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || model() == nullptr || selection->hasSelection()) {
        return;
    }
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        QModelIndex entry = currentIndex();
        if (!entry.isValid() && model()->rowCount(rootIndex()) > 0) {
            entry = model()->index(0, 0, rootIndex());
        }
        if (entry.isValid()) {
            selection->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        }
    } else if (!hadCurrent && currentIndex().isValid()) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
}

void ArticleListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The table's own report numbers the entry as a cell among header cells.
    announceCurrentEntry(this, current);
    QAbstractItemView::currentChanged(current, previous);
}

void ArticleListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    announceSelection(this, selected, deselected);
    QAbstractItemView::selectionChanged(selected, deselected);
}

QModelIndex ArticleListView::keyboardEntry() const {
    // The entry that the focus marked without selecting it is not one the user chose.
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? current : QModelIndex();
}

void ArticleListView::runAction(const QModelIndex& index, int role) {
    if (!index.isValid()) {
        return;
    }
    if (const EntryAction action = index.data(role).value<EntryAction>()) {
        action(index);
    }
}

void ArticleListView::contextMenuEvent(QContextMenuEvent* event) {
    // From the mouse, the entry under the pointer, which the press has selected unless it
    // fell on a button; from the keyboard, the selected entry, with the menu at its place.
    QPersistentModelIndex entry;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        entry = indexAt(event->pos());
        at = event->globalPos();
    } else {
        entry = keyboardEntry();
        if (entry.isValid()) {
            const QRect rect = visualRect(entry).intersected(viewport()->rect());
            at = viewport()->mapToGlobal(rect.isEmpty() ? viewport()->rect().center()
                                                        : rect.center());
        }
    }
    if (!entry.isValid()) {
        event->ignore();
        return;
    }
    event->accept();
    QMenu menu(this);
    style::MenuLook::install(&menu);
    // The window keeps its geometry left to right; its menus follow the user's language.
    menu.setLayoutDirection(QGuiApplication::layoutDirection());
    const QAction* open = menu.addAction(QStringLiteral("نمایش مقاله"));
    menu.addAction(QStringLiteral("ذخیرهٔ نسخه"));
    const QAction* chosen = menu.exec(at);
    // The list may have been refilled while the menu was open: its entry is gone then.
    if (chosen == nullptr || !entry.isValid()) {
        return;
    }
    runAction(entry,
              chosen == open ? ArticleListModel::OpenActionRole : ArticleListModel::SaveActionRole);
}

void ArticleListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        runAction(keyboardEntry(), ArticleListModel::OpenActionRole);
        event->accept();
        return;
    }
    // Shift+F10 asks for the context menu as the menu key does; the window system turns only
    // the latter into a context menu event.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ArticleListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A table's Home and End stay in the row; in the list they go to the first and last entry.
    if ((action == MoveHome || action == MoveEnd) && model() != nullptr) {
        const int rows = model()->rowCount(rootIndex());
        if (rows == 0) {
            return {};
        }
        return model()->index(action == MoveHome ? 0 : rows - 1, 0, rootIndex());
    }
    return QTableView::moveCursor(action, modifiers);
}

void ArticleListView::updateGeometries() {
    // The table sets the margins to its hidden headers' sizes, none. The viewport's resize
    // comes back here while the table's pass runs: the table returns at once, the margins are
    // set back, and its pass goes on with the final viewport.
    QTableView::updateGeometries();
    setViewportMargins(1, 1, 1, 1);
}

ArticleListView::Hit ArticleListView::buttonAt(const QPoint& pos) const {
    if (m_delegate == nullptr) {
        return {};
    }
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return {};
    }
    const int object = m_delegate->objectAt(visualRect(index), pos);
    return object >= 0 ? Hit{index, object} : Hit{};
}

void ArticleListView::setHover(const Hit& hit) {
    if (m_delegate == nullptr || (m_delegate->hoveredIndex() == hit.index &&
                                  m_delegate->hoveredObject() == hit.templateObject)) {
        return;
    }
    const QPersistentModelIndex before = m_delegate->hoveredIndex();
    m_delegate->setHovered(hit.index, hit.templateObject);
    if (before.isValid()) {
        viewport()->update(visualRect(before));
    }
    if (hit.index.isValid()) {
        viewport()->update(visualRect(hit.index));
    }
    // A hand over a button says that a click there does something.
    if (hit.isButton()) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    showPressed();
}

void ArticleListView::showPressed() {
    // The held button looks pushed in while the pointer is over it, as a push button does.
    const bool over = m_buttonHeld && m_pressed.isButton() &&
                      m_delegate->hoveredIndex() == m_pressed.index &&
                      m_delegate->hoveredObject() == m_pressed.templateObject;
    const Hit shown = over ? m_pressed : Hit{};
    if (m_delegate->pressedIndex() == shown.index &&
        m_delegate->pressedObject() == shown.templateObject) {
        return;
    }
    const QPersistentModelIndex before = m_delegate->pressedIndex();
    m_delegate->setPressed(shown.index, shown.templateObject);
    for (const QPersistentModelIndex& index : {before, shown.index}) {
        if (index.isValid()) {
            viewport()->update(visualRect(index));
        }
    }
}

void ArticleListView::releasePress() {
    m_pressed = {};
    m_buttonHeld = false;
    showPressed();
}

void ArticleListView::mousePressEvent(QMouseEvent* event) {
    // Window systems that move the focus only on the release would otherwise let the search
    // field's report refill the list under a press already resolved.
    if (!hasFocus() && (focusPolicy() & Qt::ClickFocus) != 0) {
        setFocus(Qt::MouseFocusReason);
    }
    const Hit hit = buttonAt(event->position().toPoint());
    if (hit.isButton()) {
        const bool left = event->button() == Qt::LeftButton;
        m_pressed = left ? hit : Hit{};
        m_buttonHeld = left;
        m_pressPos = event->position().toPoint();
        setHover(hit);
        showPressed();
        event->accept();
        return;
    }
    releasePress();
    if (!indexAt(event->position().toPoint()).isValid()) {
        // A press on empty list space leaves the selection as it is, so that a double click
        // there still finds the entry selected before.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void ArticleListView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_buttonHeld) {
        // A refill since the press leaves its entry invalid: the press counts for whatever
        // button of the new list lies where it was.
        const Hit pressed = m_pressed.index.isValid() ? m_pressed : buttonAt(m_pressPos);
        releasePress();
        event->accept();
        if (!pressed.isButton()) {
            return;
        }
        const Hit hit = buttonAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && hit.index == pressed.index &&
            hit.templateObject == pressed.templateObject) {
            if (const EntryAction action =
                    m_delegate->actionOf(pressed.index, pressed.templateObject)) {
                action(pressed.index);
            }
        }
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ArticleListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (buttonAt(event->position().toPoint()).isButton()) {
        // The second press of a double click on a button: the button has no double-click
        // action and its release clicks nothing.
        releasePress();
        event->accept();
        return;
    }
    releasePress();
    if (event->button() == Qt::LeftButton) {
        Q_EMIT listDoubleClicked();
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ArticleListView::mouseMoveEvent(QMouseEvent* event) {
    setHover(buttonAt(event->position().toPoint()));
    if (m_buttonHeld) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ArticleListView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling moves other entries under a pointer that stays where it is.
    if (viewport()->underMouse()) {
        setHover(buttonAt(viewport()->mapFromGlobal(QCursor::pos())));
    }
}

bool ArticleListView::viewportEvent(QEvent* event) {
    // The pointer leaves the entries also when it moves onto a scroll bar.
    if (event->type() == QEvent::Leave) {
        setHover({});
    }
    return QTableView::viewportEvent(event);
}

} // namespace app
