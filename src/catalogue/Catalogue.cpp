#include "catalogue/Catalogue.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Connection.h"
#include "catalogue/EntryTexts.h"
#include "jet/Text.h"
#include "search/LikePattern.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>

namespace catalogue {

namespace {

constexpr const char* kFileError = "EOleException";

[[noreturn]] void damaged(const Connection& connection, const jet::Error& e);

jet::Table articlesTable(const Connection& connection, const jet::Database& database) {
    std::optional<jet::Table> table;
    try {
        // The definition is read here, so a damaged one fails here.
        table = database.findTable(u"articles");
    } catch (const jet::Error& e) {
        damaged(connection, e);
    }
    if (!table) {
        throw Error("The catalogue " + connection.path() + " has no table 'articles'", kFileError);
    }
    return std::move(*table);
}

[[noreturn]] void missingColumn(const Connection& connection, ArticleColumn column) {
    throw Error("The table 'articles' of the catalogue " + connection.path() + " has no column '" +
                    ArticleRow::name(column) + "'",
                kFileError);
}

[[noreturn]] void damaged(const Connection& connection, const jet::Error& e) {
    throw Error("The catalogue " + connection.path() + " is damaged: " + e.what(), kFileError);
}

// The steps an entry shares in both fills, up to the authors line.
void buildTitleAndAuthors(const ArticleRow& row, ArticleEntry& entry) {
    row.assignString(ArticleColumn::Title, {}, {}, entry.text1st);
    entry.parts |= PartText1st;
    entry.parts |= PartPicture;
    try {
        row.assignString(ArticleColumn::Aut, texts::kAuthorsPrefix, {}, entry.text2nd);
    } catch (...) {
        entry.text2nd.assign(texts::kAuthorsPrefix); // set before the read that failed
        throw;
    }
    entry.parts |= PartText2nd;
}

void setPaperKey(const ArticleRow& row, bool oral, ArticleEntry& entry) {
    row.assignString(ArticleColumn::Filename, oral ? texts::kOralFolder : texts::kPosterFolder, {},
                     entry.tagString);
    entry.parts |= PartTagString;
}

void buildIdAndButtons(const ArticleRow& row, ArticleEntry& entry) {
    entry.tag = row.asInteger(ArticleColumn::Id);
    entry.parts |= PartTag | PartKey1Bitmap | PartKey1OnClick | PartKey2Bitmap | PartKey2OnClick;
}

// Start-up listing: title, authors, exdata, filename, pages, id.
void buildListingEntry(const ArticleRow& row, ArticleEntry& entry) {
    buildTitleAndAuthors(row, entry);
    const bool oral = row.asBoolean(ArticleColumn::Exdata);
    setPaperKey(row, oral, entry);
    row.assignString(ArticleColumn::Pages, oral ? texts::kOralDetails : texts::kPosterDetails, {},
                     entry.text3rd);
    entry.parts |= PartText3rd;
    buildIdAndButtons(row, entry);
}

// Search result: title, authors, pages, exdata, filename, id.
void buildSearchEntry(const ArticleRow& row, ArticleEntry& entry) {
    buildTitleAndAuthors(row, entry);
    row.assignString(ArticleColumn::Pages, {}, texts::kPagesLabel, entry.text3rd);
    entry.parts |= PartText3rd;
    const bool oral = row.asBoolean(ArticleColumn::Exdata);
    setPaperKey(row, oral, entry);
    buildIdAndButtons(row, entry);
}

// How the listing orders ids: nulls first, then numbers by value, texts by their letters
// regardless of case; equal keys keep storage order.
struct SortKey {
    int rank = 0; // 0 null, 1 number, 2 text, 3 other
    double number = 0;
    std::u16string text;

    bool operator<(const SortKey& other) const {
        if (rank != other.rank) {
            return rank < other.rank;
        }
        if (rank == 1) {
            return number < other.number;
        }
        if (rank == 2) {
            return text < other.text;
        }
        return false;
    }
};

SortKey sortKey(const jet::Value& value) {
    SortKey key;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                key.rank = 0;
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                key.rank = 1;
                key.number = static_cast<double>(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                key.rank = 1;
                key.number = v ? -1 : 0; // Jet's True is -1
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                key.rank = 1;
                key.number = static_cast<double>(v.scaled) / 10000.0;
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                key.rank = 1;
                key.number = v.days;
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                key.rank = 2;
                key.text = v;
                for (auto& c : key.text) {
                    if (c >= u'A' && c <= u'Z') {
                        c = static_cast<char16_t>(c + 32);
                    }
                }
            } else {
                key.rank = 3;
            }
        },
        value);
    return key;
}

// Matching a field: its text reading against the pattern; a null field never matches.
bool fieldMatches(const search::LikePattern& pattern, const jet::Table& table,
                  const jet::RowCursor& cursor, std::size_t column, std::u16string& scratch) {
    if (cursor.isNull(column)) {
        return false;
    }
    const jet::ColumnType type = table.columns()[column].type;
    if (type == jet::ColumnType::Text || type == jet::ColumnType::Memo) {
        return pattern.matches(*cursor.text(column, scratch)); // a view: no string per row
    }
    const jet::Value value = cursor.value(column);
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        return pattern.matches(*text);
    }
    scratch.clear();
    reads::appendText(table.columns()[column], value, u'.', scratch);
    return pattern.matches(scratch);
}

} // namespace

Catalogue::Catalogue(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

Catalogue::~Catalogue() = default;

Connection& Catalogue::connection() {
    if (!m_connection) {
        m_connection = std::make_unique<Connection>(m_programFolder);
    }
    return *m_connection;
}

void Catalogue::loadListing(std::vector<ArticleEntry>& out) {
    Connection& conn = connection();
    const jet::Database database = conn.database();
    const jet::Table table = articlesTable(conn, database);
    ArticleRow row(table, m_decimalSeparator);
    const auto idColumn = row.index(ArticleColumn::Id);
    if (!idColumn) {
        missingColumn(conn, ArticleColumn::Id);
    }

    // The order is known only once every row is read, so each row is built as it comes, its
    // failure kept, and the entries are then handed out in id order up to the first failure:
    // the same as reading the sorted rows one by one.
    std::vector<ArticleEntry> built;
    std::vector<SortKey> keys;
    std::vector<std::pair<std::size_t, Error>> failures;
    // Room for the rows the definition counts, as far as the data pages could hold them.
    const std::size_t expected =
        std::min<std::size_t>(table.storedRowCount(), table.dataPageCount() * 128);
    built.reserve(expected);
    keys.reserve(expected);
    try {
        jet::RowCursor cursor = table.rows();
        row.setCursor(&cursor);
        while (cursor.next()) {
            keys.push_back(sortKey(cursor.value(*idColumn)));
            ArticleEntry& entry = built.emplace_back();
            try {
                buildListingEntry(row, entry);
            } catch (const Error& e) {
                failures.emplace_back(built.size() - 1, e);
            } catch (const jet::Error& e) {
                failures.emplace_back(
                    built.size() - 1,
                    Error("The catalogue " + conn.path() + " is damaged: " + e.what(), kFileError));
            }
        }
    } catch (const jet::Error& e) {
        damaged(conn, e);
    }

    std::vector<std::size_t> order(built.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<const Error*> failureOf(built.size(), nullptr);
    for (const auto& [index, error] : failures) {
        failureOf[index] = &error;
    }
    std::size_t handedOut = order.size();
    const Error* failure = nullptr;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (failureOf[order[k]] != nullptr) {
            handedOut = k + 1;
            failure = failureOf[order[k]];
            break;
        }
    }
    // The entries put in id order where they are, a cycle of the permutation at a time, so
    // that no second array of entries is made (rows mostly come in id order: nothing moves).
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) {
            continue;
        }
        ArticleEntry held = std::move(built[i]);
        std::size_t j = i;
        while (order[j] != i) {
            const std::size_t from = order[j];
            built[j] = std::move(built[from]);
            order[j] = j;
            j = from;
        }
        built[j] = std::move(held);
        order[j] = j;
    }
    built.erase(built.begin() + static_cast<std::ptrdiff_t>(handedOut), built.end());
    if (out.empty()) {
        out = std::move(built);
    } else {
        out.insert(out.end(), std::make_move_iterator(built.begin()),
                   std::make_move_iterator(built.end()));
    }
    if (failure != nullptr) {
        throw Error(*failure);
    }
}

void Catalogue::search(std::u16string_view text, SearchFields fields,
                       std::vector<ArticleEntry>& out) {
    Connection& conn = connection();
    const jet::Database database = conn.database();
    const jet::Table table = articlesTable(conn, database);
    ArticleRow row(table, m_decimalSeparator);
    std::optional<std::size_t> title;
    std::optional<std::size_t> authors;
    if (fields.title) {
        title = row.index(ArticleColumn::Title);
        if (!title) {
            missingColumn(conn, ArticleColumn::Title);
        }
    }
    if (fields.authors) {
        authors = row.index(ArticleColumn::Aut);
        if (!authors) {
            missingColumn(conn, ArticleColumn::Aut);
        }
    }
    if (!title && !authors) {
        return;
    }

    std::u16string patternText;
    patternText.reserve(text.size() + 2);
    patternText.push_back(u'%');
    patternText.append(text);
    patternText.push_back(u'%');
    const search::LikePattern pattern(patternText);

    std::u16string scratch;
    try {
        jet::RowCursor cursor = table.rows();
        row.setCursor(&cursor);
        while (cursor.next()) {
            const bool matches =
                (title && fieldMatches(pattern, table, cursor, *title, scratch)) ||
                (authors && fieldMatches(pattern, table, cursor, *authors, scratch));
            if (!matches) {
                continue;
            }
            ArticleEntry& entry = out.emplace_back();
            buildSearchEntry(row, entry);
        }
    } catch (const jet::Error& e) {
        damaged(conn, e);
    }
}

} // namespace catalogue
