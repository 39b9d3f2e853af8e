#include "textindex/Sqlite.h"

#include "textindex/TextIndex.h"

#include <sqlite3.h>

#include <climits>

namespace textindex {

std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

SqliteDatabase::SqliteDatabase(const std::string& fileName, int flags, std::string context)
    : m_context(std::move(context)) {
    const int status = sqlite3_open_v2(fileName.c_str(), &m_db, flags, nullptr);
    if (status != SQLITE_OK) {
        const std::string reason = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(status);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw IndexError(m_context + ": " + reason);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteDatabase::~SqliteDatabase() {
    // Statements are closed before their database (they are members of its owner, declared
    // after it); sqlite3_close_v2 copes if one is not.
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::execute(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
    }
}

std::int64_t SqliteDatabase::queryInteger(const char* sql) {
    SqliteStatement statement(*this, sql);
    if (!statement.step() || !statement.holds(0, SQLITE_INTEGER)) {
        fail("no integer from " + std::string(sql));
    }
    return statement.integer(0);
}

void SqliteDatabase::fail() const {
    fail(sqlite3_errmsg(m_db));
}

void SqliteDatabase::fail(std::string_view reason) const {
    throw IndexError(m_context + ": " + std::string(reason));
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, std::string_view sql) : m_db(db) {
    if (sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK) {
        db.fail();
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) {
        m_db.fail();
    }
}

void SqliteStatement::bindText(int index, std::string_view value) {
    if (value.size() > INT_MAX ||
        sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        m_db.fail();
    }
}

void SqliteStatement::bindBlob(int index, std::string_view value) {
    if (value.size() > INT_MAX ||
        sqlite3_bind_blob(m_statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC) != SQLITE_OK) {
        m_db.fail();
    }
}

bool SqliteStatement::step() {
    const int status = sqlite3_step(m_statement);
    if (status == SQLITE_ROW) {
        return true;
    }
    if (status == SQLITE_DONE) {
        return false;
    }
    m_db.fail();
}

void SqliteStatement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string_view SqliteStatement::text(int column) const {
    const auto* data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data != nullptr ? std::string_view(reinterpret_cast<const char*>(data),
                                              static_cast<std::size_t>(size))
                           : std::string_view();
}

std::string_view SqliteStatement::blob(int column) const {
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data != nullptr
               ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
               : std::string_view();
}

bool SqliteStatement::holds(int column, int type) const {
    return sqlite3_column_type(m_statement, column) == type;
}

} // namespace textindex
