#include "app/ArticleListModel.h"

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

ArticleListModel::ArticleListModel(QObject* parent) : QAbstractListModel(parent) {}

void ArticleListModel::setPictures(Pictures pictures) {
    m_pictures = std::move(pictures);
    if (!m_entries.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1),
                           {BitmapRole, Key1BitmapRole, Key2BitmapRole});
    }
}

void ArticleListModel::setActions(EntryAction key1, EntryAction key2) {
    m_key1Action = std::move(key1);
    m_key2Action = std::move(key2);
}

void ArticleListModel::setEntries(std::vector<catalogue::ArticleEntry> entries) {
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void ArticleListModel::clear() {
    setEntries({});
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
    switch (role) {
    case Qt::DisplayRole:
    case Text1stRole:
        return text(catalogue::PartText1st, e->pieces(catalogue::EntryText::Text1st));
    case Text2ndRole:
        return text(catalogue::PartText2nd, e->pieces(catalogue::EntryText::Text2nd));
    case Text3rdRole:
        return text(catalogue::PartText3rd, e->pieces(catalogue::EntryText::Text3rd));
    case TagStringRole: // a property of every entry, empty until the building sets it
        return toQString(e->pieces(catalogue::EntryText::TagString));
    case TagRole:
        return e->tag;
    case BitmapRole:
        return picture(catalogue::PartPicture, m_pictures.entry);
    case Key1BitmapRole:
        return picture(catalogue::PartKey1Bitmap, m_pictures.key1);
    case Key2BitmapRole:
        return picture(catalogue::PartKey2Bitmap, m_pictures.key2);
    case Key1OnClickRole:
        return action(catalogue::PartKey1OnClick, m_key1Action);
    case Key2OnClickRole:
        return action(catalogue::PartKey2OnClick, m_key2Action);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArticleListModel::roleNames() const {
    return {
        {Text1stRole, "Text1st"},
        {Text2ndRole, "Text2nd"},
        {Text3rdRole, "Text3rd"},
        {Key1BitmapRole, "Key1.Bitmap"},
        {Key1OnClickRole, "Key1.OnClick"},
        {Key2BitmapRole, "Key2.Bitmap"},
        {Key2OnClickRole, "Key2.OnClick"},
        {TagStringRole, "TagString"},
        {TagRole, "Tag"},
        {BitmapRole, "Bitmap"},
    };
}

} // namespace app
