#include "textindex/IndexFormat.h"
#include "textindex/Sqlite.h"
#include "textindex/TextIndex.h"

#include "text/Utf8.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <random>
#include <system_error>

namespace textindex {

namespace {

namespace fs = std::filesystem;

// A name beside the target that no file has yet.
fs::path temporaryBeside(const fs::path& target) {
    std::random_device device;
    std::mt19937_64 random(
        device() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static constexpr char kHex[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix = ".partial-";
        std::uint64_t bits = random();
        for (int i = 0; i < 12; ++i, bits >>= 4) {
            suffix.push_back(kHex[bits & 0xF]);
        }
        fs::path candidate = target;
        candidate += suffix;
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) {
            return candidate;
        }
    }
    throw IndexError("cannot find a free temporary name beside " + utf8Path(target));
}

void removeFiles(const fs::path& database) {
    std::error_code ec;
    fs::remove(database, ec);
    fs::path journal = database;
    journal += "-journal";
    fs::remove(journal, ec);
}

} // namespace

struct IndexWriter::State {
    fs::path target;
    // The index as it is built, which becomes the target.
    fs::path temporary;
    std::optional<SqliteDatabase> db;
    std::optional<SqliteStatement> insertPaper;
    std::optional<SqliteStatement> insertText;
    bool committed = false;

    ~State() {
        insertPaper.reset();
        insertText.reset();
        db.reset();
        if (!committed) {
            removeFiles(temporary);
        }
    }
};

IndexWriter::IndexWriter(std::filesystem::path path) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    // Absolute: a relative name starting with "file:" would be read as a URI.
    std::error_code ec;
    s.target = fs::absolute(path, ec);
    if (ec) {
        s.target = std::move(path);
    }
    s.temporary = temporaryBeside(s.target);
    s.db.emplace(utf8Path(s.temporary), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                 "cannot write the text index " + utf8Path(s.target));
    SqliteDatabase& db = *s.db;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // DELETE: the browser opens the index on read-only media, where a WAL file could not be.
    db.execute("PRAGMA journal_mode=DELETE");
    db.execute(("PRAGMA application_id=" + std::to_string(format::kApplicationId)).c_str());
    db.execute(("PRAGMA user_version=" + std::to_string(format::kVersion)).c_str());
    db.execute("PRAGMA cache_size=-65536");
    db.execute("BEGIN");
    db.execute(format::kMetaTable);
    db.execute(format::kPapersTable);
    db.execute(format::kFtsTable);
    // FTS5 writes its pending trigrams out as a segment whenever they pass this size, and merges
    // the segments later: 64 MiB rather than 1 MiB makes a build a fifth faster.
    db.execute("INSERT INTO fts(fts, rank) VALUES('hashsize', 67108864)");
    s.insertPaper.emplace(db, "INSERT INTO papers(id, key, length, text) VALUES(?1, ?2, ?3, ?4)");
    s.insertText.emplace(db, "INSERT INTO fts(rowid, t) VALUES(?1, ?2)");
}

IndexWriter::~IndexWriter() = default;

PreparedText IndexWriter::prepare(std::u16string_view text) {
    const std::u16string stored = format::storedForm(text);
    std::string utf8;
    text::appendUtf8(utf8, stored);
    if (utf8.size() > format::kMaxTextBytes) {
        throw IndexError("a paper's text is too long for the text index (" +
                         std::to_string(utf8.size()) + " bytes)");
    }
    PreparedText prepared;
    prepared.m_length = utf8.size();
    prepared.m_packed = format::compress(utf8);
    if (prepared.m_packed.empty() && !utf8.empty()) {
        throw IndexError("cannot compress a paper's text for the text index");
    }
    if (!stored.empty()) {
        format::foldedForm(stored, prepared.m_folded);
    }
    return prepared;
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, std::u16string_view text) {
    add(id, paperKey, prepare(text));
}

void IndexWriter::add(std::int32_t id, std::u16string_view paperKey, const PreparedText& text) {
    State& s = *m_state;
    if (!s.db) {
        throw IndexError("the text index " + utf8Path(s.target) + " is already complete");
    }
    const std::string key = text::toUtf8(paperKey);
    const std::string idText = std::to_string(id);
    if (key.size() > format::kMaxKeyBytes) {
        s.db->fail("the key of paper " + idText + " is too long");
    }
    SqliteStatement& paper = *s.insertPaper;
    {
        const StatementReset done(paper);
        paper.bind(1, id);
        paper.bindText(2, key);
        paper.bind(3, static_cast<std::int64_t>(text.m_length));
        paper.bindBlob(4, text.m_packed);
        try {
            paper.step();
        } catch (const IndexError&) {
            if (sqlite3_extended_errcode(s.db->handle()) == SQLITE_CONSTRAINT_PRIMARYKEY) {
                s.db->fail("paper " + idText + " is added twice");
            }
            throw;
        }
    }
    if (text.m_folded.empty()) {
        return;
    }
    SqliteStatement& fts = *s.insertText;
    const StatementReset done(fts);
    fts.bind(1, id);
    fts.bindText(2, text.m_folded);
    fts.step();
}

void IndexWriter::commit() {
    State& s = *m_state;
    if (s.committed) {
        return;
    }
    if (!s.db) {
        throw IndexError("the text index " + utf8Path(s.target) + " could not be completed");
    }
    SqliteDatabase& db = *s.db;
    {
        SqliteStatement meta(db, "INSERT INTO meta(format, built_at) VALUES(?1, ?2)");
        meta.bind(1, format::kVersion);
        meta.bind(2, std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
        meta.step();
    }
    // One segment of the full-text index: a search reads each term's list in one piece.
    db.execute("INSERT INTO fts(fts) VALUES('optimize')");
    db.execute("COMMIT");
    s.insertPaper.reset();
    s.insertText.reset();
    // The merge leaves about one page in a hundred free: not worth a VACUUM, which would write
    // the whole index once more (a tenth of the build's time).
    s.db.reset();
    std::error_code ec;
    fs::rename(s.temporary, s.target, ec);
    if (ec) {
        throw IndexError("cannot put the text index in place as " + utf8Path(s.target) + ": " +
                         ec.message());
    }
    s.committed = true;
}

} // namespace textindex
