#pragma once

#include "catalogue/ArticleEntry.h"

#include <QAbstractListModel>
#include <QPixmap>

#include <functional>
#include <vector>

namespace app {

// What a click on one of an entry's buttons does; it is given the entry.
using EntryAction = std::function<void(const QModelIndex&)>;

// The entries of the article list, kept as the catalogue's values; texts become QStrings only
// when a row is asked for. The roles are the entries' slots, named as the slots; a slot that
// the entry's building never set reads as an invalid value, so its look shows the template's
// design value.
class ArticleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        Text1stRole = Qt::UserRole + 1, // "Text1st": the title
        Text2ndRole,                    // "Text2nd": the authors line
        Text3rdRole,                    // "Text3rd": the details line
        Key1BitmapRole,                 // "Key1.Bitmap": the open button's picture
        Key1OnClickRole,                // "Key1.OnClick": an EntryAction
        Key2BitmapRole,                 // "Key2.Bitmap": the save button's picture
        Key2OnClickRole,                // "Key2.OnClick": an EntryAction
        TagStringRole,                  // "TagString": the paper key
        TagRole,                        // "Tag": the article id
        BitmapRole,                     // "Bitmap": the entry picture
    };

    // The pictures every entry shows; each is shared by all entries, never copied per entry.
    struct Pictures {
        QPixmap entry;
        QPixmap key1;
        QPixmap key2;
    };

    explicit ArticleListModel(QObject* parent = nullptr);

    void setPictures(Pictures pictures);
    void setActions(EntryAction key1, EntryAction key2);

    // Replaces all entries.
    void setEntries(std::vector<catalogue::ArticleEntry> entries);
    void clear();
    const std::vector<catalogue::ArticleEntry>& entries() const { return m_entries; }
    // The entry of an index of this model, or nullptr.
    const catalogue::ArticleEntry* entryAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<catalogue::ArticleEntry> m_entries;
    Pictures m_pictures;
    EntryAction m_key1Action;
    EntryAction m_key2Action;
};

} // namespace app

Q_DECLARE_METATYPE(app::EntryAction)
