/*
 * Presents the article list to assistive technology as a list with one child per row, and raises
 * the events that tell it of changes. The list interface makes row interfaces on demand, registers
 * them with Qt and keeps their ids by row in m_entries, so a row asked for again gets the same
 * object while its index still matches. Row objects copy no text: they read names and actions from
 * the model's roles, place and state from the view. Events carry just a row number, which Qt
 * resolves through child(). Before a model reset m_entries has to be emptied, while the old
 * indexes are still valid.
 */
#include "app/ArticleListAccessible.h"

#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeySequence>
#include <QPointer>

#include <vector>

namespace app {

#if QT_CONFIG(accessibility)

namespace {

// The names serve both as the text the user is given and as the keys that roleOf() and doAction()
// compare, so the wording must come from these constants everywhere.
const QString kOpenAction = QStringLiteral("نمایش مقاله");
const QString kSaveAction = QStringLiteral("ذخیره نسخه");
const QString kMenuAction = QStringLiteral("منوی مقاله");

// The entry's context menu, as the menu key brings it up: at the entry, which it selects.
void showEntryMenu(ArticleListView* view, const QModelIndex& index) {
    view->setFocus(Qt::OtherFocusReason);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    // Read after the current entry is set, because that can scroll the view. Clipping keeps the
    // point on the part that shows: an entry covering y 380 to 459 in a viewport 400 high gives y
    // 389, not 419.
    const QPoint at = view->visualRect(index).intersected(view->viewport()->rect()).center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
}

// One entry of the list.
class EntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    EntryAccessible(ArticleListView* view, const QModelIndex& index)
        : m_view(view), m_index(index) {}

    const QPersistentModelIndex& index() const { return m_index; }

    // Either half can fail alone: the view may be destroyed, or the row removed, while a client
    // still holds this interface.
    bool isValid() const override { return !m_view.isNull() && m_index.isValid(); }
    // No QObject stands behind an entry, so Qt can't find its interface by object; the list
    // registers it and keeps the id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_view.isNull() ? nullptr : m_view->window()->windowHandle();
    }
    QAccessibleInterface* parent() const override {
        return m_view.isNull() ? nullptr : QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return m_index.data(Qt::AccessibleTextRole).toString();
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // visualRect() answers in viewport coordinates, while accessibility clients expect screen
        // coordinates. Mapping the corner is enough, as the size stays the same.
        const QRect r = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const QItemSelectionModel* selection = m_view->selectionModel();
        s.selected = selection != nullptr && selection->isSelected(m_index);
        // The current entry holds the focus only while the list does.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // Both rectangles are in screen coordinates. An entry that shows in part counts as
        // visible; one scrolled away stays a child of the list but reports itself invisible.
        const QRect shown(m_view->viewport()->mapToGlobal(QPoint(0, 0)),
                          m_view->viewport()->size());
        s.invisible = !shown.intersects(rect());
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed because of the two base classes: the action part lies at a different
        // address from the accessible part, and the caller turns the void pointer straight back
        // into it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // The actions that the entry's buttons offer, and its context menu, which offers them
    // too; an entry built without its id has none.
    QStringList actionNames() const override {
        QStringList names;
        for (const QString& name : {kOpenAction, kSaveAction}) {
            // An entry with just the open role offers open and menu; with neither role the list
            // stays empty, without the menu.
            if (isValid() && m_index.data(roleOf(name)).isValid()) {
                names.append(name);
            }
        }
        if (!names.isEmpty()) {
            names.append(kMenuAction);
        }
        return names;
    }
    QString localizedActionName(const QString& name) const override { return name; }
    QString localizedActionDescription(const QString&) const override { return {}; }
    // The keys of the list that do the same for its selected entry.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == kOpenAction) {
            return {QKeySequence(Qt::Key_Return).toString(QKeySequence::PortableText)};
        }
        if (name == kSaveAction) {
            return {QKeySequence(QKeySequence::Save).toString(QKeySequence::PortableText)};
        }
        if (name == kMenuAction) {
            return {QKeySequence(Qt::Key_Menu).toString(QKeySequence::PortableText),
                    QKeySequence(Qt::SHIFT | Qt::Key_F10).toString(QKeySequence::PortableText)};
        }
        return {};
    }
    // Runs the action once the caller has its answer: a message box or menu it shows must not
    // hold the assistive technology's call open.
    void doAction(const QString& name) override {
        // roleOf() gives -1 for the menu and for an unknown name alike, so the name is compared as
        // well to let the menu through.
        const int role = roleOf(name);
        if ((role < 0 && name != kMenuAction) || !isValid()) {
            return;
        }
        // The call captures copies of the view pointer and index, not this object, which may be
        // deleted before the call runs. With the view as context, Qt drops the call if the view is
        // destroyed first.
        QMetaObject::invokeMethod(
            m_view.data(),
            [view = m_view, index = m_index, role] {
                // Checked again, since the row may have gone while the call waited in the queue.
                if (!index.isValid() || view.isNull()) {
                    return;
                }
                if (role < 0) {
                    showEntryMenu(view.data(), index);
                } else if (const auto action = index.data(role).value<EntryAction>()) {
                    action(index);
                }
            },
            Qt::QueuedConnection);
    }

private:
    static int roleOf(const QString& action) {
        if (action == kOpenAction) {
            return ArticleListModel::OpenActionRole;
        }
        return action == kSaveAction ? ArticleListModel::SaveActionRole : -1;
    }

    // Neither member owns anything: the pointer turns null with the view, and the index follows
    // its row when others are inserted or removed, or becomes invalid with it.
    QPointer<ArticleListView> m_view;
    QPersistentModelIndex m_index;
};

QAccessibleInterface* articleListFactory(const QString& className, QObject* object) {
    // Asked first with the object's own class name.
    (void)className;
    auto* view = qobject_cast<ArticleListView*>(object);
    // Null for other objects lets Qt go on to its other factories. Qt takes over the interface
    // returned here.
    return view == nullptr ? nullptr : new ArticleListAccessible(view);
}

} // namespace

ArticleListAccessible::ArticleListAccessible(ArticleListView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

ArticleListAccessible::~ArticleListAccessible() {
    // Entries have no QObject whose destruction would make Qt drop them, so they are deleted by id
    // along with the list.
    for (const auto& [row, id] : m_entries) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void ArticleListAccessible::install() {
    // The initializer of the static runs once, so repeated calls install a single factory. It has
    // to happen before the view's interface is first asked for, because Qt keeps the one it has
    // made.
    static const bool installed = (QAccessible::installFactory(articleListFactory), true);
    (void)installed;
}

ArticleListView* ArticleListAccessible::view() const {
    return static_cast<ArticleListView*>(widget());
}

int ArticleListAccessible::childCount() const {
    const QAbstractItemModel* model = view()->model();
    // Zero without a model also makes child() turn down every index before it touches the model.
    return model == nullptr ? 0 : model->rowCount(view()->rootIndex());
}

QAccessibleInterface* ArticleListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    const QModelIndex entry = view()->model()->index(index, 0, view()->rootIndex());
    if (const auto found = m_entries.find(index); found != m_entries.end()) {
        auto* cached =
            static_cast<EntryAccessible*>(QAccessible::accessibleInterface(found->second));
        // The key is the row at creation, but the stored index moves with its entry. After an
        // insertion at row 0, the entry kept under 2 has row 3, so child(2) discards it and makes
        // a new one.
        if (cached != nullptr && cached->isValid() && cached->index() == entry) {
            return cached;
        }
        QAccessible::deleteAccessibleInterface(found->second);
        m_entries.erase(found);
    }
    auto* made = new EntryAccessible(view(), entry);
    // Registration hands the object to Qt; from here on it is deleted through its id.
    m_entries.emplace(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

int ArticleListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* entry = dynamic_cast<const EntryAccessible*>(child);
    // The parent test turns away entries of another list. The row then comes from the index, not
    // from the key in m_entries, so it is right after rows have moved.
    if (entry == nullptr || !entry->isValid() || entry->parent() != this) {
        return -1;
    }
    return entry->index().row();
}

QAccessibleInterface* ArticleListAccessible::childAt(int x, int y) const {
    const QModelIndex entry = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    // Going through child() gives the same object as asking by row; a point on no entry gives
    // null.
    return entry.isValid() ? child(entry.row()) : nullptr;
}

void ArticleListAccessible::forgetEntries() {
    // Reported by row before any is deleted: the reports look the entries up by row.
    std::vector<int> known;
    // Rows are copied out because handling a report can call child(), which may change m_entries
    // during a walk over it. Entries already invalid are not reported, but are still deleted
    // below.
    for (const auto& [row, id] : m_entries) {
        const auto* entry = static_cast<EntryAccessible*>(QAccessible::accessibleInterface(id));
        if (entry != nullptr && entry->isValid()) {
            known.push_back(row);
        }
    }
    for (const int row : known) {
        QAccessibleEvent event(view(), QAccessible::ObjectDestroyed);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
    for (const auto& [row, id] : m_entries) {
        QAccessible::deleteAccessibleInterface(id);
    }
    // Leaves no deleted id behind for child() or the destructor to use.
    m_entries.clear();
}

QAccessibleInterface* ArticleListAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

#endif

void announceCurrentEntry(ArticleListView* view, const QModelIndex& current) {
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent event(view, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
#else
    (void)view;
    (void)current;
#endif
}

void announceRefills(ArticleListView* view) {
#if QT_CONFIG(accessibility)
    // The connections are made to the model set at this moment, so the view needs its model before
    // this call; one set later is not watched.
    QAbstractItemModel* model = view->model();
    if (model == nullptr) {
        return;
    }
    // The entries assistive technology has met go before the refill, while their rows are
    // still valid; the new ones that show come after it. Only those are announced, so a refill
    // of many entries costs no more than a screen of them.
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view, [view] {
        if (!QAccessible::isActive()) {
            return;
        }
        auto* list =
            dynamic_cast<ArticleListAccessible*>(QAccessible::queryAccessibleInterface(view));
        if (list != nullptr) {
            list->forgetEntries();
        }
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] {
        if (!QAccessible::isActive() || view->model() == nullptr) {
            return;
        }
        const int rows = view->model()->rowCount(view->rootIndex());
        // At least 1, to keep the division below from dividing by zero.
        const int height = qMax(1, view->verticalHeader()->defaultSectionSize());
        // One more than the whole rows that fit, for a row cut at the bottom: 450 high with rows
        // of 80 gives 5 + 1 = 6, or 3 when the model has only 3 rows.
        const int shown = qMin(rows, view->viewport()->height() / height + 1);
        for (int row = 0; row < shown; ++row) {
            QAccessibleEvent event(view, QAccessible::ObjectCreated);
            event.setChild(row);
            QAccessible::updateAccessibility(&event);
        }
    });
#else
    (void)view;
#endif
}

void announceSelection(ArticleListView* view, const QItemSelection& selected,
                       const QItemSelection& deselected) {
#if QT_CONFIG(accessibility)
    if (!QAccessible::isActive()) {
        return;
    }
    const auto announce = [view](const QItemSelection& rows, QAccessible::Event type) {
        // An empty selection yields an invalid index and sends nothing; otherwise the first index
        // alone stands for the change.
        if (const QModelIndex first = rows.indexes().value(0); first.isValid()) {
            QAccessibleEvent event(view, type);
            event.setChild(first.row());
            QAccessible::updateAccessibility(&event);
        }
    };
    // Moving the selection from row 2 to row 5 reports 5 as added, then 2 as removed.
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
#else
    (void)view;
    (void)selected;
    (void)deselected;
#endif
}

} // namespace app
