#pragma once

#include "catalogue/ArticleEntry.h"
#include "catalogue/Catalogue.h"
#include "search/MatchRuns.h"

#include <QAbstractListModel>
#include <QPixmap>

#include <functional>
#include <vector>

namespace app {

// What a click on one of an entry's buttons does; it is given the entry.
using EntryAction = std::function<void(const QModelIndex&)>;

// Where a line shows what the search text matched: runs of the line's text as the role of its
// slot gives it, in UTF-16 units.
using MatchRuns = std::vector<search::MatchRun>;

// The entries of the article list, kept as the catalogue's values; texts become QStrings only
// when a row is asked for. Each role is known to the entry template by the name roleNames()
// gives it (in the comments below); a part that the entry's building never set reads as an
// invalid value, so its look shows the template's design value.
class ArticleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // "Text1st"
        AuthorsRole,                  // "Text2nd": the authors line
        DetailsRole,                  // "Text3rd": the details line
        OpenPictureRole,              // "Key1.Bitmap": the open button's picture
        OpenActionRole,               // "Key1.OnClick": an EntryAction
        SavePictureRole,              // "Key2.Bitmap": the save button's picture
        SaveActionRole,               // "Key2.OnClick": an EntryAction
        PaperKeyRole,                 // "TagString"
        IdRole,                       // "Tag": the article id
        EntryPictureRole,             // "Bitmap": the document picture beside the texts
        TitleMatchRole,               // "Text1st.Matches": MatchRuns of the title line
        AuthorsMatchRole,             // "Text2nd.Matches": MatchRuns of the authors line
        PassageRole,                  // "Passage": where the paper's text matched, rich text
    };

    // The pictures every entry shows; each is shared by all entries, never copied per entry.
    struct Pictures {
        QPixmap entry;
        QPixmap open;
        QPixmap save;
    };

    explicit ArticleListModel(QObject* parent = nullptr);

    void setPictures(Pictures pictures);
    void setActions(EntryAction open, EntryAction save);
    // What gives an entry's passage: the place in its paper's text that the search matched, as
    // rich text, or an empty text. Asked only when a row's passage is; empty for none.
    using PassageSource = std::function<QString(const catalogue::ArticleEntry&)>;
    void setPassages(PassageSource source);

    // Replaces all entries.
    void setEntries(std::vector<catalogue::ArticleEntry> entries);
    void clear();
    const std::vector<catalogue::ArticleEntry>& entries() const { return m_entries; }
    // The entry of an index of this model, or nullptr.
    const catalogue::ArticleEntry* entryAt(const QModelIndex& index) const;

    // The search that found the entries: the lines of the fields it looked in show what the
    // text matched there. An empty text, as the start-up listing has, marks nothing.
    void setSearch(const QString& text, catalogue::SearchFields fields);
    void clearSearch() { setSearch(QString(), catalogue::SearchFields{}); }

    // An entry as assistive technology reads it (Qt::AccessibleTextRole): one sentence of its
    // title, authors, kind and pages, and its place in the list, "۳ از ۴۰".
    QString spokenEntry(const QModelIndex& index) const;
    // "row + 1 از count" in Persian digits.
    static QString positionText(int row, int count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // The runs of one of an entry's texts that the search matched, or nothing.
    QVariant matchesOf(const catalogue::ArticleEntry& entry, catalogue::EntryPart part,
                       catalogue::EntryText which, bool searched) const;

    std::vector<catalogue::ArticleEntry> m_entries;
    std::u16string m_searchText;
    catalogue::SearchFields m_searchFields;
    Pictures m_pictures;
    EntryAction m_openAction;
    EntryAction m_saveAction;
    PassageSource m_passages;
};

} // namespace app

Q_DECLARE_METATYPE(app::EntryAction)
Q_DECLARE_METATYPE(app::MatchRuns)
