#include "catalogue/Catalogue.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Connection.h"
#include "catalogue/EntryTexts.h"
#include "platform/BlockRunner.h"
#include "search/LikePattern.h"
#include "text/Utf8.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>

namespace catalogue {

namespace {

constexpr ErrorKind kFileError = ErrorKind::File;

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

Error damagedError(const Connection& connection, const jet::Error& e) {
    return Error("The catalogue " + connection.path() + " is damaged: " + e.what(), kFileError);
}

[[noreturn]] void damaged(const Connection& connection, const jet::Error& e) {
    throw damagedError(connection, e);
}

// A fill's results hold only what the file held: a change of the file that left every page
// readable shows only in a look at the file, made when the fill is done.
void verifyRead(const Connection& connection, const jet::Database& database) {
    try {
        database.verify();
    } catch (const jet::Error& e) {
        damaged(connection, e);
    }
}

[[noreturn]] void tooLong(const Connection& connection) {
    throw Error("The catalogue " + connection.path() +
                    " is damaged: its texts are longer than an entry can hold",
                kFileError);
}

// Characters enough for the texts of an entry of usual length.
constexpr std::size_t kEntryRoom = 4096;

// What the building of entries in one store needs: the row read and where its texts go.
struct EntryBuild {
    const Connection& connection;
    const ArticleRow& row;
    EntryStore& store;

    // Sets which text of entry to the text reading of column with affix around it; on a failed
    // read the text is left unset and the store as it was.
    void set(ArticleEntry& entry, EntryText which, ArticleColumn column,
             EntryAffix affix = EntryAffix::None) const {
        const std::u16string_view value = row.textReading(column);
        std::u16string& text = store.text();
        const std::size_t mark = store.mark();
        const std::size_t needed = mark + value.size();
        if (needed > text.capacity()) {
            // A store grows by doubling; a long value is given room for itself and the rest of
            // its entry instead, so that the entry's next short text does not double it again.
            text.reserve(needed + kEntryRoom);
        }
        text.append(value);
        if (!store.close(entry, which, mark, affix)) {
            tooLong(connection);
        }
    }
};

// The steps an entry shares in both fills, up to the authors line.
void buildTitleAndAuthors(const EntryBuild& b, ArticleEntry& entry) {
    b.store.adopt(entry);
    b.set(entry, EntryText::Title, ArticleColumn::Title);
    entry.parts |= PartTitle;
    try {
        b.set(entry, EntryText::AuthorsLine, ArticleColumn::Aut, EntryAffix::AuthorsPrefix);
    } catch (...) {
        // The prefix was set before the read that failed.
        if (!b.store.set(entry, EntryText::AuthorsLine, {}, EntryAffix::AuthorsPrefix)) {
            tooLong(b.connection);
        }
        throw;
    }
    entry.parts |= PartAuthors;
}

void setPaperKey(const EntryBuild& b, bool oral, ArticleEntry& entry) {
    b.set(entry, EntryText::PaperKey, ArticleColumn::Filename,
          oral ? EntryAffix::OralFolder : EntryAffix::PosterFolder);
    entry.parts |= PartPaperKey;
}

void setId(const ArticleRow& row, ArticleEntry& entry) {
    entry.setId(row.asInteger(ArticleColumn::Id));
    entry.parts |= PartId;
}

// Start-up listing: title, authors, exdata, filename, pages, id.
void buildListingEntry(const EntryBuild& b, ArticleEntry& entry) {
    buildTitleAndAuthors(b, entry);
    const bool oral = b.row.asBoolean(ArticleColumn::Exdata);
    setPaperKey(b, oral, entry);
    b.set(entry, EntryText::DetailsLine, ArticleColumn::Pages,
          oral ? EntryAffix::OralDetails : EntryAffix::PosterDetails);
    entry.parts |= PartDetails;
    setId(b.row, entry);
}

// Search result: title, authors, pages, exdata, filename, id.
void buildSearchEntry(const EntryBuild& b, ArticleEntry& entry) {
    buildTitleAndAuthors(b, entry);
    b.set(entry, EntryText::DetailsLine, ArticleColumn::Pages, EntryAffix::PagesLabel);
    entry.parts |= PartDetails;
    const bool oral = b.row.asBoolean(ArticleColumn::Exdata);
    setPaperKey(b, oral, entry);
    setId(b.row, entry);
}

// How the listing orders ids: nulls first, then numbers by value, texts by their letters
// regardless of case; equal keys keep storage order. A text key points at its folded text,
// kept by the block of rows it came from, so that the usual number keys stay small.
struct SortKey {
    double number = 0;
    const std::u16string* text = nullptr;
    int rank = 0; // 0 null, 1 number, 2 text, 3 other

    bool operator<(const SortKey& other) const {
        if (rank != other.rank) {
            return rank < other.rank;
        }
        if (rank == 1) {
            return number < other.number;
        }
        if (rank == 2) {
            return *text < *other.text;
        }
        return false;
    }
};

SortKey sortKey(const jet::Value& value, std::deque<std::u16string>& texts) {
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
                std::u16string& text = texts.emplace_back(v);
                for (auto& c : text) {
                    if (c >= u'A' && c <= u'Z') {
                        c = static_cast<char16_t>(c + 32);
                    }
                }
                key.text = &text;
            } else {
                key.rank = 3;
            }
        },
        value);
    return key;
}

// The same key for an integer id read without a Value.
SortKey integerKey(std::optional<std::int64_t> value) {
    SortKey key;
    if (value) {
        key.rank = 1;
        key.number = static_cast<double>(*value);
    }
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
    fieldReads::appendText(table.columns()[column], value, u'.', scratch);
    return pattern.matches(scratch);
}

} // namespace

const PaperTextMatch* findPaperTextMatch(const std::vector<PaperTextMatch>& matches,
                                         std::int32_t id) {
    const auto found = std::lower_bound(
        matches.begin(), matches.end(), id,
        [](const PaperTextMatch& match, std::int32_t value) { return match.id < value; });
    return found != matches.end() && found->id == id ? &*found : nullptr;
}

Catalogue::Catalogue(std::string programFolder) : m_programFolder(std::move(programFolder)) {}

Catalogue::~Catalogue() = default;

Connection& Catalogue::connection() {
    if (!m_connection) {
        m_connection = std::make_unique<Connection>(m_programFolder);
    }
    return *m_connection;
}

namespace {

// The data blocks of a table, for runBlocks.
std::size_t blockCount(const jet::Table& table) {
    return (table.dataPageCount() + kBlockPages - 1) / kBlockPages;
}

jet::RowCursor blockRows(const jet::Table& table, std::size_t block) {
    return table.rows(block * kBlockPages, (block + 1) * kBlockPages);
}

// What a block of a listing is likely to hold, so that its entries and texts are made at about
// their final size rather than grown (and copied) step by step.
struct BlockRoom {
    std::size_t rows = 0;
    std::size_t characters = 0;
};

BlockRoom listingRoom(const jet::Table& table, std::size_t block) {
    const std::size_t pages = table.dataPageCount();
    const std::size_t first = block * kBlockPages;
    const std::size_t blockPages = std::min(kBlockPages, pages - std::min(first, pages));
    // The stored row count may be anything in a damaged file: no more is believed than the
    // pages could hold.
    const std::size_t rows = std::min<std::size_t>(table.storedRowCount(), pages * 64);
    BlockRoom room;
    room.rows = pages == 0 ? 0 : rows * blockPages / pages + rows * blockPages / pages / 8 + 8;
    // Twice a Jet 4 page's bytes in characters a page: room for its text even when stored
    // compressed, with the lines' fixed texts.
    room.characters = blockPages * 4096;
    return room;
}

// What the listing made of one block of rows.
struct ListingBlock {
    std::vector<ArticleEntry> entries;
    std::vector<SortKey> keys;
    std::deque<std::u16string> keyTexts; // what text keys point at, in place while the fill runs
    std::vector<std::pair<std::size_t, Error>> failures; // by index into entries
    bool sorted = true;                                  // keys in order already
    std::exception_ptr stop; // the block's rows could not be walked: the fill fails
};

void listBlock(const Connection& conn, const jet::Table& table, std::size_t idColumn,
               char16_t decimalSeparator, std::size_t index, ListingBlock& block) {
    try {
        const BlockRoom room = listingRoom(table, index);
        block.entries.reserve(room.rows);
        block.keys.reserve(room.rows);
        ArticleRow row(table, decimalSeparator);
        EntryStore store(room.characters);
        const EntryBuild build{conn, row, store};
        jet::RowCursor cursor = blockRows(table, index);
        row.setCursor(&cursor);
        const bool integerId = jet::isIntegerType(table.columns()[idColumn].type);
        while (cursor.next()) {
            if (store.full()) {
                store = EntryStore();
            }
            block.keys.push_back(integerId ? integerKey(cursor.integer(idColumn))
                                           : sortKey(cursor.value(idColumn), block.keyTexts));
            if (block.keys.size() > 1 && block.keys.back() < block.keys[block.keys.size() - 2]) {
                block.sorted = false;
            }
            ArticleEntry& entry = block.entries.emplace_back();
            try {
                buildListingEntry(build, entry);
            } catch (const Error& e) {
                block.failures.emplace_back(block.entries.size() - 1, e);
            } catch (const jet::Error& e) {
                block.failures.emplace_back(block.entries.size() - 1, damagedError(conn, e));
            }
        }
    } catch (const jet::Error& e) {
        block.stop = std::make_exception_ptr(damagedError(conn, e));
    } catch (...) {
        block.stop = std::current_exception();
    }
}

} // namespace

void Catalogue::loadListing(std::vector<ArticleEntry>& out, unsigned spareCores) {
    Connection& conn = connection();
    const jet::Database database = conn.database();
    const jet::Table table = articlesTable(conn, database);
    std::optional<std::size_t> idColumn;
    {
        const ArticleRow row(table, m_decimalSeparator);
        idColumn = row.index(ArticleColumn::Id);
    }
    if (!idColumn) {
        missingColumn(conn, ArticleColumn::Id);
    }

    // The order is known only once every row is read, so each row is built as it comes, its
    // failure kept, and the entries are then handed out in id order up to the first failure:
    // the same as reading the sorted rows one by one.
    std::vector<ListingBlock> blocks(blockCount(table));
    platform::runBlocks(
        blocks.size(), platform::workerCount(blocks.size(), spareCores),
        [&](std::size_t index, unsigned) {
            listBlock(conn, table, *idColumn, m_decimalSeparator, index, blocks[index]);
        },
        &m_loadingHelp);
    std::size_t total = 0;
    bool sorted = true;
    const SortKey* last = nullptr;
    for (const ListingBlock& block : blocks) {
        if (block.stop) {
            std::rethrow_exception(block.stop);
        }
        total += block.entries.size();
        if (!block.keys.empty()) {
            sorted = sorted && block.sorted && (last == nullptr || !(block.keys.front() < *last));
            last = &block.keys.back();
        }
    }
    std::vector<ArticleEntry> built;
    built.reserve(total);
    std::vector<std::pair<std::size_t, const Error*>> failures; // by index into built
    // Rows mostly come in id order already, and then nothing needs sorting or moving.
    std::vector<SortKey> keys;
    if (!sorted) {
        keys.reserve(total);
    }
    for (ListingBlock& block : blocks) {
        for (const auto& [index, error] : block.failures) {
            failures.emplace_back(built.size() + index, &error);
        }
        std::move(block.entries.begin(), block.entries.end(), std::back_inserter(built));
        std::vector<ArticleEntry>().swap(block.entries);
        if (!sorted) {
            std::move(block.keys.begin(), block.keys.end(), std::back_inserter(keys));
        }
        std::vector<SortKey>().swap(block.keys);
    }

    std::size_t handedOut = built.size();
    const Error* failure = nullptr;
    if (sorted) {
        if (!failures.empty()) {
            handedOut = failures.front().first + 1;
            failure = failures.front().second;
        }
    } else {
        std::vector<std::size_t> order(built.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        std::vector<const Error*> failureOf(built.size(), nullptr);
        for (const auto& [index, error] : failures) {
            failureOf[index] = error;
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (failureOf[order[k]] != nullptr) {
                handedOut = k + 1;
                failure = failureOf[order[k]];
                break;
            }
        }
        // The entries put in id order where they are, a cycle of the permutation at a time,
        // so that no second array of entries is made.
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
    verifyRead(conn, database);
}

namespace {

// What a search found in one block of rows.
struct SearchBlock {
    std::vector<ArticleEntry> entries;
    std::exception_ptr stop; // the entries end with the one whose building failed, if any
};

struct SearchColumns {
    std::optional<std::size_t> title;
    std::optional<std::size_t> authors;
    const std::vector<PaperTextMatch>* paperText = nullptr;
};

// Whether the row's paper is one whose text matched. A row whose id or paper key cannot be read
// as the entries read them is not: no entry could name its paper.
bool paperTextMatches(const std::vector<PaperTextMatch>& matches, const ArticleRow& row) {
    if (matches.empty()) {
        return false;
    }
    try {
        const PaperTextMatch* match = findPaperTextMatch(matches, row.asInteger(ArticleColumn::Id));
        if (match == nullptr) {
            return false;
        }
        const std::u16string_view folder =
            row.asBoolean(ArticleColumn::Exdata) ? texts::kOralFolder : texts::kPosterFolder;
        const std::u16string_view key = match->paperKey;
        return key.starts_with(folder) &&
               key.substr(folder.size()) == row.textReading(ArticleColumn::Filename);
    } catch (const Error&) {
        return false;
    }
}

void searchBlock(const Connection& conn, const jet::Table& table, const SearchColumns& columns,
                 const search::LikePattern& pattern, char16_t decimalSeparator, std::size_t index,
                 SearchBlock& block) {
    try {
        ArticleRow row(table, decimalSeparator);
        EntryStore store;
        const EntryBuild build{conn, row, store};
        std::u16string scratch;
        jet::RowCursor cursor = blockRows(table, index);
        row.setCursor(&cursor);
        while (cursor.next()) {
            const bool matches =
                (columns.title && fieldMatches(pattern, table, cursor, *columns.title, scratch)) ||
                (columns.authors &&
                 fieldMatches(pattern, table, cursor, *columns.authors, scratch)) ||
                (columns.paperText && paperTextMatches(*columns.paperText, row));
            if (!matches) {
                continue;
            }
            if (store.full()) {
                store = EntryStore();
            }
            buildSearchEntry(build, block.entries.emplace_back());
        }
    } catch (const jet::Error& e) {
        block.stop = std::make_exception_ptr(damagedError(conn, e));
    } catch (...) {
        block.stop = std::current_exception();
    }
}

} // namespace

namespace {

// The columns a search compares; a chosen field's missing column fails it before any row is read.
SearchColumns searchColumns(const Connection& conn, const jet::Table& table,
                            char16_t decimalSeparator, SearchFields fields) {
    SearchColumns columns;
    const ArticleRow row(table, decimalSeparator);
    if (fields.title) {
        columns.title = row.index(ArticleColumn::Title);
        if (!columns.title) {
            missingColumn(conn, ArticleColumn::Title);
        }
    }
    if (fields.authors) {
        columns.authors = row.index(ArticleColumn::Aut);
        if (!columns.authors) {
            missingColumn(conn, ArticleColumn::Aut);
        }
    }
    columns.paperText = fields.paperText;
    return columns;
}

// The pattern a search compares the fields with: "%" + text + "%".
std::u16string likeText(std::u16string_view text) {
    std::u16string patternText;
    patternText.reserve(text.size() + 2);
    patternText.push_back(u'%');
    patternText.append(text);
    patternText.push_back(u'%');
    return patternText;
}

// The blocks' entries in storage order, up to the first failure: as one walk would give.
void appendBlocks(std::vector<SearchBlock>& blocks, std::vector<ArticleEntry>& out) {
    std::size_t total = 0;
    for (const SearchBlock& block : blocks) {
        total += block.entries.size();
    }
    out.reserve(out.size() + total);
    for (SearchBlock& block : blocks) {
        std::move(block.entries.begin(), block.entries.end(), std::back_inserter(out));
        if (block.stop) {
            std::rethrow_exception(block.stop);
        }
    }
}

} // namespace

void Catalogue::search(std::u16string_view text, SearchFields fields,
                       std::vector<ArticleEntry>& out) {
    Connection& conn = connection();
    const jet::Database database = conn.database();
    const jet::Table table = articlesTable(conn, database);
    const SearchColumns columns = searchColumns(conn, table, m_decimalSeparator, fields);
    if (!columns.title && !columns.authors && !columns.paperText) {
        return;
    }

    std::vector<SearchBlock> blocks(blockCount(table));
    // A pattern matches on one thread at a time: each worker has its own.
    // Counted once: the affinity mask may change while the search runs.
    const unsigned workers = platform::workerCount(blocks.size());
    const std::vector<search::LikePattern> patterns(workers, search::LikePattern(likeText(text)));
    platform::runBlocks(blocks.size(), workers, [&](std::size_t index, unsigned worker) {
        searchBlock(conn, table, columns, patterns[worker], m_decimalSeparator, index,
                    blocks[index]);
    });
    appendBlocks(blocks, out);
    verifyRead(conn, database);
}

namespace {

// What a pending search may build ahead, in characters of text (an entry counts kAheadEntryCost
// more for itself): about 2 MB, the entries of a few thousand papers.
constexpr std::ptrdiff_t kAheadCharacters = std::ptrdiff_t{1} << 20;
constexpr std::ptrdiff_t kAheadEntryCost = 32;

// Each entry of a pending block is listed by its row's place among the block's rows; the top
// bit marks one built ahead, listed only if its paper is among the matches.
constexpr std::uint32_t kAhead = std::uint32_t{1} << 31;

// What a pending search made of one block of rows.
struct PendingBlock {
    std::vector<ArticleEntry> entries;
    std::vector<std::uint32_t> rows; // by entry: its row, kAhead for one built ahead
    // The rows neither matched by their fields nor built ahead, which the matches may still
    // name: the range of their ids, and whether one's id could not be read as the matches'
    // check reads it (which would then fail the search as its read fails).
    std::int32_t lowestId = std::numeric_limits<std::int32_t>::max();
    std::int32_t highestId = std::numeric_limits<std::int32_t>::min();
    bool unreadId = false;
    std::exception_ptr stop; // at row stopRow (the entry built last being its own, if any)
    std::uint32_t stopRow = 0;

    // Whether a match may name a row that was not built ahead.
    bool mayNameUnbuilt(const std::vector<PaperTextMatch>& matches) const {
        if (matches.empty()) {
            return false;
        }
        if (unreadId) {
            return true;
        }
        const auto first = std::lower_bound(
            matches.begin(), matches.end(), lowestId,
            [](const PaperTextMatch& match, std::int32_t value) { return match.id < value; });
        return first != matches.end() && first->id <= highestId;
    }
};

// Whether an entry built ahead names the paper of one of the matches: as paperTextMatches()
// decides for its row, whose reads all succeeded when the entry was built.
bool aheadEntryMatches(const std::vector<PaperTextMatch>& matches, const ArticleEntry& entry) {
    const PaperTextMatch* match = findPaperTextMatch(matches, entry.id());
    if (match == nullptr) {
        return false;
    }
    const EntryTextPieces key = entry.pieces(EntryText::PaperKey);
    const std::u16string_view matched = match->paperKey;
    return matched.size() == key.size() && matched.starts_with(key.before) &&
           matched.substr(key.before.size()) == key.body;
}

// The characters a store took since mark, with the entry's own cost.
std::ptrdiff_t aheadCost(const EntryStore& store, std::size_t mark) {
    return static_cast<std::ptrdiff_t>(store.mark() - mark) + kAheadEntryCost;
}

void prepareBlock(const Connection& conn, const jet::Table& table, const SearchColumns& columns,
                  const search::LikePattern& pattern, char16_t decimalSeparator, std::size_t index,
                  std::atomic<std::ptrdiff_t>& aheadLeft, PendingBlock& block) {
    std::uint32_t rowIndex = 0;
    try {
        ArticleRow row(table, decimalSeparator);
        EntryStore store;
        // Most of a block's rows are built ahead while the bound allows: made at about their
        // final size rather than grown (and copied) step by step.
        const BlockRoom room = listingRoom(table, index);
        const bool ahead = aheadLeft.load(std::memory_order_relaxed) > 0;
        EntryStore aheadStore(ahead ? room.characters : 0);
        if (ahead) {
            block.entries.reserve(room.rows);
            block.rows.reserve(room.rows);
        }
        const EntryBuild build{conn, row, store};
        const EntryBuild buildAhead{conn, row, aheadStore};
        std::u16string scratch;
        jet::RowCursor cursor = blockRows(table, index);
        row.setCursor(&cursor);
        for (; cursor.next(); ++rowIndex) {
            const bool matches =
                (columns.title && fieldMatches(pattern, table, cursor, *columns.title, scratch)) ||
                (columns.authors &&
                 fieldMatches(pattern, table, cursor, *columns.authors, scratch));
            if (matches) {
                if (store.full()) {
                    store = EntryStore();
                }
                block.rows.push_back(rowIndex);
                buildSearchEntry(build, block.entries.emplace_back());
                continue;
            }
            if (aheadLeft.load(std::memory_order_relaxed) > 0 && !aheadStore.full()) {
                const std::size_t mark = aheadStore.mark();
                try {
                    buildSearchEntry(buildAhead, block.entries.emplace_back());
                    block.rows.push_back(rowIndex | kAhead);
                    aheadLeft.fetch_sub(aheadCost(aheadStore, mark), std::memory_order_relaxed);
                    continue;
                } catch (...) {
                    // Left to the matches' check, which fails as the search fails when the
                    // row is one of them.
                    block.entries.pop_back();
                }
            }
            try {
                const std::int32_t id = row.asInteger(ArticleColumn::Id);
                block.lowestId = std::min(block.lowestId, id);
                block.highestId = std::max(block.highestId, id);
            } catch (const Error&) {
                // The check passes over a row whose id cannot be read.
            } catch (...) {
                block.unreadId = true;
            }
        }
    } catch (const jet::Error& e) {
        block.stop = std::make_exception_ptr(damagedError(conn, e));
    } catch (...) {
        block.stop = std::current_exception();
    }
    block.stopRow = rowIndex;
}

// The entries of a pending block that the matches keep, with the rows they name that were not
// built ahead built now, in storage order up to the block's failure.
void finishBlock(const Connection& conn, const jet::Table& table,
                 const std::vector<PaperTextMatch>* matches, char16_t decimalSeparator,
                 std::size_t index, PendingBlock& pending, SearchBlock& block) {
    const auto keep = [&](ArticleEntry& entry, std::uint32_t row) {
        if ((row & kAhead) == 0 || (matches != nullptr && aheadEntryMatches(*matches, entry))) {
            block.entries.push_back(std::move(entry));
        }
    };
    std::size_t next = 0; // into pending.entries
    try {
        if (matches != nullptr && pending.mayNameUnbuilt(*matches)) {
            ArticleRow row(table, decimalSeparator);
            EntryStore store;
            const EntryBuild build{conn, row, store};
            jet::RowCursor cursor = blockRows(table, index);
            row.setCursor(&cursor);
            const std::uint32_t end =
                pending.stop ? pending.stopRow : std::numeric_limits<std::uint32_t>::max();
            for (std::uint32_t rowIndex = 0; rowIndex < end && cursor.next(); ++rowIndex) {
                if (next < pending.rows.size() && (pending.rows[next] & ~kAhead) == rowIndex) {
                    keep(pending.entries[next], pending.rows[next]);
                    ++next;
                } else if (paperTextMatches(*matches, row)) {
                    if (store.full()) {
                        store = EntryStore();
                    }
                    buildSearchEntry(build, block.entries.emplace_back());
                }
            }
        }
        for (; next < pending.entries.size(); ++next) {
            keep(pending.entries[next], pending.rows[next]);
        }
        block.stop = pending.stop;
    } catch (const jet::Error& e) {
        block.stop = std::make_exception_ptr(damagedError(conn, e));
    } catch (...) {
        block.stop = std::current_exception();
    }
    std::vector<ArticleEntry>().swap(pending.entries);
}

} // namespace

struct Catalogue::PendingSearch::State {
    Catalogue& catalogue;
    std::u16string text;
    SearchFields fields;
    std::exception_ptr failure; // before any row was read
    std::optional<jet::Database> database;
    std::optional<jet::Table> table;
    std::vector<PendingBlock> blocks;
};

Catalogue::PendingSearch::PendingSearch(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Catalogue::PendingSearch::PendingSearch(PendingSearch&&) noexcept = default;
Catalogue::PendingSearch& Catalogue::PendingSearch::operator=(PendingSearch&&) noexcept = default;
Catalogue::PendingSearch::~PendingSearch() = default;

Catalogue::PendingSearch Catalogue::beginSearch(std::u16string_view text, SearchFields fields) {
    fields.paperText = nullptr;
    auto state = std::make_unique<PendingSearch::State>(
        PendingSearch::State{*this, std::u16string(text), fields, nullptr, {}, {}, {}});
    try {
        Connection& conn = connection();
        state->database.emplace(conn.database());
        state->table.emplace(articlesTable(conn, *state->database));
        const jet::Table& table = *state->table;
        const SearchColumns columns = searchColumns(conn, table, m_decimalSeparator, fields);
        state->blocks.resize(blockCount(table));
        const unsigned workers = platform::workerCount(state->blocks.size());
        const std::vector<search::LikePattern> patterns(workers,
                                                        search::LikePattern(likeText(text)));
        std::atomic<std::ptrdiff_t> aheadLeft = kAheadCharacters;
        platform::runBlocks(state->blocks.size(), workers, [&](std::size_t index, unsigned worker) {
            prepareBlock(conn, table, columns, patterns[worker], m_decimalSeparator, index,
                         aheadLeft, state->blocks[index]);
        });
    } catch (...) {
        state->failure = std::current_exception();
        state->blocks.clear();
    }
    return PendingSearch(std::move(state));
}

void Catalogue::PendingSearch::finish(SearchFields fields, std::vector<ArticleEntry>& out) {
    const std::unique_ptr<State> state = std::move(m_state);
    if (fields.title != state->fields.title || fields.authors != state->fields.authors) {
        state->blocks.clear();
        state->catalogue.search(state->text, fields, out);
        return;
    }
    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
    if (!fields.title && !fields.authors && fields.paperText == nullptr) {
        return;
    }
    Connection& conn = state->catalogue.connection();
    const jet::Table& table = *state->table;
    std::vector<SearchBlock> blocks(state->blocks.size());
    const char16_t decimalSeparator = state->catalogue.m_decimalSeparator;
    // Threads only for the blocks whose rows are walked again: the others only choose.
    std::size_t walked = 0;
    if (fields.paperText != nullptr) {
        for (const PendingBlock& block : state->blocks) {
            walked += block.mayNameUnbuilt(*fields.paperText) ? 1 : 0;
        }
    }
    platform::runBlocks(blocks.size(), platform::workerCount(walked),
                        [&](std::size_t index, unsigned) {
                            finishBlock(conn, table, fields.paperText, decimalSeparator, index,
                                        state->blocks[index], blocks[index]);
                        });
    appendBlocks(blocks, out);
    verifyRead(conn, *state->database);
}

} // namespace catalogue
