#pragma once

#include <QModelIndex>
#include <QtWidgets/qtwidgetsglobal.h>

#if QT_CONFIG(accessibility)
#include <QAccessibleWidget>

#include <map>
#endif

class QItemSelection;

namespace app {

class ArticleListView;

#if QT_CONFIG(accessibility)

// The article list as assistive technology sees it: a list whose items are the entries, each
// named by the sentence its model gives (Qt::AccessibleTextRole), with its two buttons as the
// actions "نمایش مقاله" and "ذخیره نسخه". A table's own interface would number header cells
// among the entries and offer only selection as actions.
class ArticleListAccessible : public QAccessibleWidget {
public:
    explicit ArticleListAccessible(ArticleListView* view);
    ~ArticleListAccessible() override;

    // Makes every article list use this interface; later calls do nothing.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Tells assistive technology that the entries it has met are gone, and forgets them.
    void forgetEntries();

private:
    ArticleListView* view() const;

    // Row -> the entry's interface, made when first asked for; an entry of a list since
    // refilled is made anew.
    mutable std::map<int, QAccessible::Id> m_entries;
};

#endif

// Tells assistive technology that an entry became current or was selected, by its row (the
// table's own reports number the entries as its cells).
void announceCurrentEntry(ArticleListView* view, const QModelIndex& current);
// Tells assistive technology of each refill of the list's model: the entries it knew went, the
// first ones shown came.
void announceRefills(ArticleListView* view);
void announceSelection(ArticleListView* view, const QItemSelection& selected,
                       const QItemSelection& deselected);

} // namespace app
