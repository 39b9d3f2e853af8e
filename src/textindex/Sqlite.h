#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace textindex {

// A path as UTF-8, as SQLite takes file names on every platform and as messages show it.
std::string utf8Path(const std::filesystem::path& path);

// A connection, closed with the object. Every failure throws IndexError, its text made of
// `context` (what the caller was doing, naming the file) and SQLite's own message.
class SqliteDatabase {
public:
    SqliteDatabase(const std::string& fileName, int flags, std::string context);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return m_db; }
    const std::string& context() const { return m_context; }
    void execute(const char* sql);
    // The one integer a statement such as a PRAGMA gives.
    std::int64_t queryInteger(const char* sql);
    // Throws IndexError for the connection's last error.
    [[noreturn]] void fail() const;
    [[noreturn]] void fail(std::string_view reason) const;

private:
    sqlite3* m_db = nullptr;
    std::string m_context;
};

class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1; a text or blob is copied by SQLite only when it must be: it
    // stays valid until the next reset().
    void bind(int index, std::int64_t value);
    void bindText(int index, std::string_view value);
    void bindBlob(int index, std::string_view value);
    // True while there is a row.
    bool step();
    // Ready to run again with new parameters.
    void reset();

    // Columns count from 0.
    std::int64_t integer(int column) const;
    std::string_view text(int column) const;
    std::string_view blob(int column) const;
    // Whether the column holds a value of that storage class (SQLITE_INTEGER, ...).
    bool holds(int column, int type) const;

private:
    SqliteDatabase& m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Resets a statement when the scope ends, whether its steps ran out or one threw.
class StatementReset {
public:
    explicit StatementReset(SqliteStatement& statement) : m_statement(statement) {}
    ~StatementReset() { m_statement.reset(); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    SqliteStatement& m_statement;
};

} // namespace textindex
