#include "textindex/IndexFormat.h"
#include "textindex/Sqlite.h"
#include "textindex/TextIndex.h"
#include "textindex/TextQuery.h"

#include "catalogue/BlockRunner.h"
#include "search/LikePattern.h"
#include "text/Utf8.h"

#include <sqlite3.h>

#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

namespace textindex {

namespace {

namespace fs = std::filesystem;

// The papers whose texts a scan compares at a time: enough to keep every core busy, few enough
// that their compressed texts take little memory.
constexpr std::size_t kScanBatch = 256;

// A stored text, as the row gives it; false when it cannot be one.
bool unpack(std::int64_t length, std::string_view packed, std::string& utf8) {
    return length >= 0 && static_cast<std::uint64_t>(length) <= format::kMaxTextBytes &&
           format::decompress(packed, static_cast<std::size_t>(length), utf8);
}

// A file: URI of the path, every byte outside the unreserved set (and the separators)
// percent-encoded, so that no character of a folder's name is read as part of the URI's syntax.
std::string fileUri(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    const std::u8string generic = absolute.generic_u8string();
    std::string uri = "file://";
    // A Windows path starts with its drive ("C:/..."): the URI's path starts with '/'.
    if (generic.empty() || generic.front() != u8'/') {
        uri.push_back('/');
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char8_t unit : generic) {
        const auto c = static_cast<unsigned char>(unit);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/' || c == ':';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 0xF]);
        }
    }
    // Immutable: nothing is locked or looked for beside the file (no journal), since the disc
    // cannot be written.
    uri += "?immutable=1";
    return uri;
}

// The limits of an untrusted database: nothing this index needs is anywhere near them.
void limit(sqlite3* db) {
    static constexpr std::pair<int, int> kLimits[] = {
        {SQLITE_LIMIT_LENGTH, static_cast<int>(format::kMaxTextBytes + (1 << 20))},
        {SQLITE_LIMIT_SQL_LENGTH, 100000},
        {SQLITE_LIMIT_COLUMN, 100},
        {SQLITE_LIMIT_EXPR_DEPTH, 100},
        {SQLITE_LIMIT_COMPOUND_SELECT, 3},
        {SQLITE_LIMIT_VDBE_OP, 25000},
        {SQLITE_LIMIT_FUNCTION_ARG, 8},
        {SQLITE_LIMIT_ATTACHED, 0},
        {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50},
        {SQLITE_LIMIT_VARIABLE_NUMBER, 10},
        {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    };
    for (const auto& [id, value] : kLimits) {
        sqlite3_limit(db, id, value);
    }
}

void harden(SqliteDatabase& db) {
    sqlite3* h = db.handle();
    static constexpr int kOff[] = {SQLITE_DBCONFIG_TRUSTED_SCHEMA,
                                   SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION,
                                   SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW};
    for (const int option : kOff) {
        if (sqlite3_db_config(h, option, 0, nullptr) != SQLITE_OK) {
            db.fail();
        }
    }
    if (sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK) {
        db.fail();
    }
    limit(h);
    db.execute("PRAGMA mmap_size=0");
    // Damaged pages are found when they are read, not followed.
    db.execute("PRAGMA cell_size_check=ON");
    // The trigram lists of a few searches stay in memory.
    db.execute("PRAGMA cache_size=-16384");
}

} // namespace

struct IndexReader::State {
    fs::path path;
    std::optional<SqliteDatabase> db;
    std::optional<SqliteStatement> phraseKeys;
    std::optional<SqliteStatement> phraseTexts;
    std::optional<SqliteStatement> allKeys;
    std::optional<SqliteStatement> allTexts;
    std::optional<SqliteStatement> textById;
    std::int64_t builtAt = 0;
    // Reused from paper to paper.
    mutable std::string utf8;

    [[noreturn]] void damaged(const std::string& what) const {
        throw IndexError("the text index " + utf8Path(path) + " is damaged: " + what);
    }

    void checkSchema();
    TextMatch match(const SqliteStatement& row) const;
    std::u16string text(const SqliteStatement& row, int lengthColumn) const;
    void checkTextColumns(const SqliteStatement& row, int lengthColumn) const;
    std::vector<TextMatch> scan(SqliteStatement& rows, const std::u16string& pattern) const;
};

void IndexReader::State::checkSchema() {
    SqliteDatabase& d = *db;
    const std::int64_t application = d.queryInteger("PRAGMA application_id");
    if (application != format::kApplicationId) {
        throw IndexError(utf8Path(path) + " is not a text index of PaperDesk");
    }
    const std::int64_t version = d.queryInteger("PRAGMA user_version");
    if (version != format::kVersion) {
        throw IndexError("the text index " + utf8Path(path) + " is of format " +
                         std::to_string(version) + ", not " + std::to_string(format::kVersion));
    }
    // Exactly our tables: ours as we made them, and the ones FTS5 made for fts.
    std::set<std::string> expected(std::begin(format::kFtsShadowTables),
                                   std::end(format::kFtsShadowTables));
    const std::pair<const char*, const char*> ours[] = {
        {"meta", format::kMetaTable}, {"papers", format::kPapersTable}, {"fts", format::kFtsTable}};
    for (const auto& table : ours) {
        expected.insert(table.first);
    }
    SqliteStatement schema(d, "SELECT type, name, sql FROM sqlite_schema");
    std::set<std::string> found;
    while (schema.step()) {
        const std::string name(schema.text(1));
        if (schema.text(0) != "table" || !expected.contains(name) || !found.insert(name).second) {
            damaged("it holds " + std::string(schema.text(0)) + " " + name);
        }
        for (const auto& table : ours) {
            if (name == table.first && schema.text(2) != table.second) {
                damaged("the table " + name + " is not as written");
            }
        }
    }
    if (found != expected) {
        damaged("tables are missing");
    }
    SqliteStatement meta(d, "SELECT format, built_at FROM meta");
    if (!meta.step() || !meta.holds(0, SQLITE_INTEGER) || !meta.holds(1, SQLITE_INTEGER) ||
        meta.integer(0) != format::kVersion) {
        damaged("no description of the index");
    }
    builtAt = meta.integer(1);
    if (meta.step()) {
        damaged("two descriptions of the index");
    }
}

TextMatch IndexReader::State::match(const SqliteStatement& row) const {
    if (!row.holds(0, SQLITE_INTEGER) || !row.holds(1, SQLITE_TEXT)) {
        damaged("a paper without id or key");
    }
    const std::int64_t id = row.integer(0);
    const std::string_view key = row.text(1);
    if (id < std::numeric_limits<std::int32_t>::min() ||
        id > std::numeric_limits<std::int32_t>::max() || key.size() > format::kMaxKeyBytes) {
        damaged("paper " + std::to_string(id) + " is out of bounds");
    }
    return TextMatch{static_cast<std::int32_t>(id), text::fromUtf8(key)};
}

void IndexReader::State::checkTextColumns(const SqliteStatement& row, int lengthColumn) const {
    if (!row.holds(lengthColumn, SQLITE_INTEGER) || !row.holds(lengthColumn + 1, SQLITE_BLOB)) {
        damaged("a paper's text cannot be read");
    }
}

std::u16string IndexReader::State::text(const SqliteStatement& row, int lengthColumn) const {
    checkTextColumns(row, lengthColumn);
    if (!unpack(row.integer(lengthColumn), row.blob(lengthColumn + 1), utf8)) {
        damaged("a paper's text cannot be read");
    }
    return text::fromUtf8(utf8);
}

// The rows (id, key, length, text) whose texts match the pattern. Decompressing the texts is
// most of the time a scan takes: they are compared side by side on several cores, each worker
// with a pattern of its own (a LikePattern is for one thread at a time).
std::vector<TextMatch> IndexReader::State::scan(SqliteStatement& rows,
                                                const std::u16string& pattern) const {
    struct Candidate {
        TextMatch match;
        std::int64_t length = 0;
        std::string packed;
        bool matched = false;
        bool damaged = false;
    };
    struct Worker {
        std::unique_ptr<search::LikePattern> pattern;
        std::string utf8;
        std::exception_ptr failure;
    };
    std::vector<Worker> workers;
    std::vector<Candidate> batch;
    std::vector<TextMatch> matches;
    const auto compare = [&] {
        const unsigned count = catalogue::workerCount(batch.size());
        if (workers.size() < count) {
            workers.resize(count);
        }
        catalogue::runBlocks(batch.size(), count, [&](std::size_t i, unsigned w) {
            Worker& worker = workers[w];
            Candidate& c = batch[i];
            try {
                if (!worker.pattern) {
                    worker.pattern = std::make_unique<search::LikePattern>(pattern);
                }
                c.damaged = !unpack(c.length, c.packed, worker.utf8);
                c.matched = !c.damaged && worker.pattern->matches(text::fromUtf8(worker.utf8));
            } catch (...) { // out of memory
                worker.failure = std::current_exception();
            }
        });
        for (Worker& worker : workers) {
            if (worker.failure) {
                std::rethrow_exception(worker.failure);
            }
        }
        for (Candidate& c : batch) {
            if (c.damaged) {
                damaged("the text of paper " + std::to_string(c.match.id) + " cannot be read");
            }
            if (c.matched) {
                matches.push_back(std::move(c.match));
            }
        }
        batch.clear();
    };
    while (rows.step()) {
        checkTextColumns(rows, 2);
        batch.push_back({match(rows), rows.integer(2), std::string(rows.blob(3))});
        if (batch.size() == kScanBatch) {
            compare();
        }
    }
    compare();
    return matches;
}

IndexReader::IndexReader(const std::filesystem::path& path) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = path;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        throw IndexError("the text index " + utf8Path(path) + " does not exist");
    }
    s.db.emplace(fileUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                 "the text index " + utf8Path(path) + " cannot be read");
    harden(*s.db);
    s.checkSchema();
    SqliteDatabase& db = *s.db;
    static constexpr char kPhraseJoin[] =
        " FROM fts JOIN papers ON papers.id = fts.rowid WHERE fts MATCH ?1 ORDER BY fts.rowid";
    s.phraseKeys.emplace(db, std::string("SELECT papers.id, papers.key") + kPhraseJoin);
    s.phraseTexts.emplace(db, std::string("SELECT papers.id, papers.key, papers.length, "
                                          "papers.text") +
                                  kPhraseJoin);
    s.allKeys.emplace(db, "SELECT id, key, length FROM papers ORDER BY id");
    s.allTexts.emplace(db, "SELECT id, key, length, text FROM papers ORDER BY id");
    s.textById.emplace(db, "SELECT length, text FROM papers WHERE id = ?1");
}

IndexReader::~IndexReader() = default;

std::vector<TextMatch> IndexReader::search(std::u16string_view searchText) const {
    State& s = *m_state;
    const TextQuery query = makeTextQuery(searchText);
    std::vector<TextMatch> matches;
    if (query.matchesAll || (query.exact && !query.phrases.empty())) {
        SqliteStatement& rows = query.matchesAll ? *s.allKeys : *s.phraseKeys;
        const StatementReset done(rows);
        if (!query.matchesAll) {
            rows.bindText(1, query.phrases);
        }
        while (rows.step()) {
            matches.push_back(s.match(rows));
        }
        return matches;
    }
    SqliteStatement& rows = query.phrases.empty() ? *s.allTexts : *s.phraseTexts;
    const StatementReset done(rows);
    if (!query.phrases.empty()) {
        rows.bindText(1, query.phrases);
    }
    return s.scan(rows, query.pattern);
}

std::optional<std::u16string> IndexReader::paperText(std::int32_t id) const {
    State& s = *m_state;
    SqliteStatement& row = *s.textById;
    const StatementReset done(row);
    row.bind(1, id);
    std::optional<std::u16string> text;
    if (row.step()) {
        text = s.text(row, 0);
    }
    return text;
}

std::vector<IndexReader::PaperState> IndexReader::papers() const {
    State& s = *m_state;
    SqliteStatement& rows = *s.allKeys;
    const StatementReset done(rows);
    std::vector<PaperState> papers;
    while (rows.step()) {
        TextMatch m = s.match(rows);
        if (!rows.holds(2, SQLITE_INTEGER) || rows.integer(2) < 0) {
            s.damaged("paper " + std::to_string(m.id) + " has no length");
        }
        papers.push_back(
            PaperState{IndexedPaper{m.id, std::move(m.paperKey)}, rows.integer(2) > 0});
    }
    return papers;
}

std::int64_t IndexReader::builtAt() const {
    return m_state->builtAt;
}

} // namespace textindex
