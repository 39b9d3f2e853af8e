#pragma once

#include "app/ArticleListModel.h"
#include "app/EntryTemplate.h"

#include <QAbstractItemDelegate>
#include <QCache>
#include <QFont>
#include <QPersistentModelIndex>
#include <QPixmap>

#include <vector>

namespace app {

// Draws an article entry as its template lays it out, filling each template object from the
// model role named after it: the role "Text1st" gives the text of the object "Text1st",
// "Key1.Bitmap" the picture of "key1", "Key1.OnClick" its click action, "Text1st.Matches" the
// runs of the line that a search matched, which are marked. The object "icon" shows the entry
// picture (role "Bitmap"). Objects that no role reaches keep their design values.
class ArticleDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit ArticleDelegate(EntryTemplate entryTemplate, QObject* parent = nullptr);
    ~ArticleDelegate() override;

    const EntryTemplate& entryTemplate() const { return m_template; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A tooltip with the whole title and author list, on an entry that cuts either of them, and
    // the passage of its paper that the search matched.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The whole title and author list when the entry drawn with `option` cuts either of
    // them; empty when it shows them whole.
    QString clippedText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The tooltip: the clipped text, followed by the passage of the paper's text that the search
    // matched when the entry has one (then as rich text).
    QString toolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The template object that takes mouse input at `pos` in an entry drawn in `itemRect`,
    // or -1.
    int objectAt(const QRect& itemRect, const QPoint& pos) const;
    // The rectangle of a template object in an entry drawn in `itemRect`.
    QRect objectRect(const QRect& itemRect, int object) const;
    // The click action that an entry's slots give an object; empty when there is none.
    EntryAction actionOf(const QModelIndex& index, int object) const;

    // The object under the pointer, which glows if its template says so.
    void setHovered(const QModelIndex& index, int object);
    const QPersistentModelIndex& hoveredIndex() const { return m_hoveredIndex; }
    int hoveredObject() const { return m_hoveredObject; }
    // The button held down by a press with the pointer still over it, drawn pushed in.
    void setPressed(const QModelIndex& index, int object);
    const QPersistentModelIndex& pressedIndex() const { return m_pressedIndex; }
    int pressedObject() const { return m_pressedObject; }

    // The font of the entry lines: the default face at 11 points, with a Persian face whose
    // height fits the lines.
    static QFont lineFont(const QFont& base);

private:
    struct Roles {
        int data = -1;
        int bitmap = -1;
        int onClick = -1;
        int matches = -1; // the runs of a line that a search matched
    };

    struct LaidOutLine;
    // A line of text laid out in its box's width, from the cache of lines drawn lately; valid
    // until the next line is asked for.
    const LaidOutLine& laidOutLine(const QString& text, const QFont& font, Qt::Alignment align,
                                   qreal width, qreal pixelRatio) const;
    const std::vector<QRectF>& layoutFor(qreal width) const;
    const std::vector<Roles>& rolesFor(const QAbstractItemModel* model) const;
    const QPixmap& designPicture(std::size_t object) const;

    EntryTemplate m_template;
    QPersistentModelIndex m_hoveredIndex;
    int m_hoveredObject = -1;
    QPersistentModelIndex m_pressedIndex;
    int m_pressedObject = -1;

    // Caches: every entry has the same width and the same model, so these are built once.
    mutable qreal m_layoutWidth = -1;
    mutable std::vector<QRectF> m_layout;
    mutable const QAbstractItemModel* m_rolesModel = nullptr;
    mutable std::vector<Roles> m_roles;
    mutable std::vector<QPixmap> m_designPictures;
    // The lines of the last screens drawn, by text, font and box: a screen holds some thirty.
    mutable QCache<QString, LaidOutLine> m_lines{256};
};

} // namespace app
