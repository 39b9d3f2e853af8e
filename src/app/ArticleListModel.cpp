#include "app/ArticleListModel.h"

#include "app/PaperCount.h"

#include "catalogue/EntryTexts.h"

#include <QStringList>
#include <QTextDocumentFragment>

#include <utility>

namespace app {

namespace {

QStringView view(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

QString toQString(const catalogue::EntryTextPieces& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    out.append(view(text.before)).append(view(text.body)).append(view(text.after));
    return out;
}

} // namespace

QString ArticleListModel::positionText(int row, int count) {
    return persianNumber(row + 1) + QStringLiteral(" از ") + persianNumber(count);
}

QString ArticleListModel::spokenEntry(const QModelIndex& index) const {
    const catalogue::ArticleEntry* e = entryAt(index);
    if (e == nullptr) {
        return {};
    }
    using catalogue::EntryText;
    // What the entry shows, in reading order; parts its building never set are left out, and
    // line breaks in a text are read as spaces.
    QStringList parts;
    const auto add = [&parts](const QString& part) {
        if (const QString spoken = part.simplified(); !spoken.isEmpty()) {
            parts.append(spoken);
        }
    };
    if (e->has(catalogue::PartTitle)) {
        add(toQString(e->pieces(EntryText::Title)));
    }
    if (e->has(catalogue::PartAuthors)) {
        add(toQString(e->pieces(EntryText::AuthorsLine)));
    }
    // The kind of the paper follows its folder, which every fill sets, although only the
    // listing's details line names it.
    if (e->has(catalogue::PartPaperKey)) {
        const std::u16string_view folder = e->pieces(EntryText::PaperKey).before;
        if (folder == catalogue::texts::kOralFolder) {
            add(QStringLiteral("نوع ارائه: شفاهی"));
        } else if (folder == catalogue::texts::kPosterFolder) {
            add(QStringLiteral("نوع ارائه: پوستر"));
        }
    }
    if (e->has(catalogue::PartDetails)) {
        add(QStringLiteral("تعداد صفحات: ").append(view(e->pieces(EntryText::DetailsLine).body)));
    }
    parts.append(positionText(index.row(), rowCount()));
    return parts.join(QStringLiteral("، "));
}

ArticleListModel::ArticleListModel(QObject* parent) : QAbstractListModel(parent) {}

void ArticleListModel::setPictures(Pictures pictures) {
    m_pictures = std::move(pictures);
    if (!m_entries.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1),
                           {EntryPictureRole, OpenPictureRole, SavePictureRole});
    }
}

void ArticleListModel::setActions(EntryAction open, EntryAction save) {
    m_openAction = std::move(open);
    m_saveAction = std::move(save);
}

void ArticleListModel::setPassages(PassageSource source) {
    m_passages = std::move(source);
}

void ArticleListModel::setEntries(std::vector<catalogue::ArticleEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void ArticleListModel::clear() {
    setEntries({});
}

void ArticleListModel::setSearch(const QString& text, catalogue::SearchFields fields) {
    m_searchText = text.toStdU16String();
    m_searchFields = fields;
    if (!m_entries.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TitleMatchRole, AuthorsMatchRole});
    }
}

QVariant ArticleListModel::matchesOf(const catalogue::ArticleEntry& entry,
                                     catalogue::EntryPart part, catalogue::EntryText which,
                                     bool searched) const {
    if (!searched || m_searchText.empty() || !entry.has(part)) {
        return {};
    }
    // The search compared the field as read, which the line shows after its fixed text.
    const catalogue::EntryTextPieces pieces = entry.pieces(which);
    MatchRuns runs = search::matchRuns(m_searchText, pieces.body);
    for (search::MatchRun& run : runs) {
        run.begin += pieces.before.size();
    }
    return QVariant::fromValue(std::move(runs));
}

const catalogue::ArticleEntry* ArticleListModel::entryAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= m_entries.size()) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(index.row())];
}

int ArticleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ArticleListModel::data(const QModelIndex& index, int role) const {
    const catalogue::ArticleEntry* e = entryAt(index);
    if (e == nullptr) {
        return {};
    }
    using catalogue::EntryPart;
    const auto text = [e](EntryPart part, const catalogue::EntryTextPieces& value) -> QVariant {
        return e->has(part) ? QVariant(toQString(value)) : QVariant();
    };
    const auto picture = [e](EntryPart part, const QPixmap& value) -> QVariant {
        return e->has(part) ? QVariant(value) : QVariant();
    };
    const auto action = [e](EntryPart part, const EntryAction& value) -> QVariant {
        return e->has(part) && value ? QVariant::fromValue(value) : QVariant();
    };
    // What the delegate draws of the parts a fill records: the entry's picture comes with its
    // title, its buttons with its id, each in the same step of the building.
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return text(catalogue::PartTitle, e->pieces(catalogue::EntryText::Title));
    case AuthorsRole:
        return text(catalogue::PartAuthors, e->pieces(catalogue::EntryText::AuthorsLine));
    case DetailsRole:
        return text(catalogue::PartDetails, e->pieces(catalogue::EntryText::DetailsLine));
    case PaperKeyRole: // a property of every entry, empty until the building sets it
        return toQString(e->pieces(catalogue::EntryText::PaperKey));
    case IdRole:
        return e->id();
    case Qt::AccessibleTextRole:
        return spokenEntry(index);
    case EntryPictureRole:
        return picture(catalogue::PartTitle, m_pictures.entry);
    case OpenPictureRole:
        return picture(catalogue::PartId, m_pictures.open);
    case SavePictureRole:
        return picture(catalogue::PartId, m_pictures.save);
    case OpenActionRole:
        return action(catalogue::PartId, m_openAction);
    case SaveActionRole:
        return action(catalogue::PartId, m_saveAction);
    case PassageRole:
        return m_passages && e->has(catalogue::PartId) ? QVariant(m_passages(*e)) : QVariant();
    case Qt::AccessibleDescriptionRole: {
        // The passage that the tooltip shows, read as plain text.
        const QString passage = data(index, PassageRole).toString();
        return passage.isEmpty() ? QVariant()
                                 : QTextDocumentFragment::fromHtml(passage).toPlainText();
    }
    case TitleMatchRole:
        return matchesOf(*e, catalogue::PartTitle, catalogue::EntryText::Title,
                         m_searchFields.title);
    case AuthorsMatchRole:
        return matchesOf(*e, catalogue::PartAuthors, catalogue::EntryText::AuthorsLine,
                         m_searchFields.authors);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArticleListModel::roleNames() const {
    return {
        {TitleRole, "Text1st"},
        {AuthorsRole, "Text2nd"},
        {DetailsRole, "Text3rd"},
        {OpenPictureRole, "Key1.Bitmap"},
        {OpenActionRole, "Key1.OnClick"},
        {SavePictureRole, "Key2.Bitmap"},
        {SaveActionRole, "Key2.OnClick"},
        {PaperKeyRole, "TagString"},
        {IdRole, "Tag"},
        {EntryPictureRole, "Bitmap"},
        {PassageRole, "Passage"},
        {TitleMatchRole, "Text1st.Matches"},
        {AuthorsMatchRole, "Text2nd.Matches"},
    };
}

} // namespace app
