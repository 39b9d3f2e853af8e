#pragma once

#include "jet/Types.h"
#include "platform/FileBytes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

class Table;

// A Jet 3 or Jet 4 database opened for reading. Every structure read from the file is checked
// before use; a damaged or foreign file throws jet::Error with a message that names the problem.
class Database {
public:
    // Reads the file at path (UTF-8 on every platform). The file is not kept open by the
    // library beyond what the source needs; locking is the caller's business.
    static Database open(const std::string& path);
    // A database over bytes already in memory (tests, fuzzing).
    static Database fromBytes(std::vector<std::uint8_t> bytes);
    // A database over the bytes of a file the caller holds (mapped, with a lock, say).
    static Database fromSource(std::shared_ptr<const platform::FileBytes> source);

    // Throws jet::Error when a page of the file could not be read or the file has changed since
    // it was opened (found by a look at the file, a system call: for the end of a whole read).
    // Reads check the first themselves; a change that leaves every page readable shows only here.
    void verify() const;

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    int jetVersion() const;         // 3 or 4
    std::uint16_t codePage() const; // the code page of Jet 3 text

    // The user tables in catalogue order.
    std::vector<std::u16string> tableNames() const;
    // The table of that name, matched regardless of letter case; throws when there is none.
    Table table(std::u16string_view name) const;
    std::optional<Table> findTable(std::u16string_view name) const;

private:
    struct Impl;
    explicit Database(std::shared_ptr<const Impl> impl);
    static Database openCatalogue(std::shared_ptr<Impl> impl);
    std::shared_ptr<const Impl> m_impl;
    friend class Table;
};

class RowCursor;

// A user (or system) table: its definition, read once, and cursors over its rows.
class Table {
public:
    const std::u16string& name() const;
    const std::vector<Column>& columns() const;
    // Index into columns() of the column of that name, regardless of letter case.
    std::optional<std::size_t> findColumn(std::u16string_view name) const;
    // The row count stored in the table definition (may disagree with a damaged file).
    std::uint32_t storedRowCount() const;

    // A cursor before the first row, in storage order (data pages in page order, rows in slot
    // order, deleted rows skipped, moved rows read where they live now).
    RowCursor rows() const;
    // The number of pages the table's usage map lists, which a cursor walks (passing over those
    // that hold no rows of the table).
    std::size_t dataPageCount() const;
    // A cursor over the rows of data pages [firstPage, endPage) only (indexes below
    // dataPageCount(), clamped to it). Every row belongs to the page of its original slot, so
    // the cursors of consecutive ranges together give exactly the rows of rows(), in order.
    RowCursor rows(std::size_t firstPage, std::size_t endPage) const;

    struct Impl;

private:
    explicit Table(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> m_impl;
    friend class Database;
    friend class RowCursor;
};

class RowCursor {
public:
    RowCursor(RowCursor&&) noexcept;
    RowCursor& operator=(RowCursor&&) noexcept;
    ~RowCursor();

    // Moves to the next row; false past the last. Throws jet::Error on a damaged page.
    bool next();
    // The value of column index (into Table::columns()) in the current row, decoded now.
    // Throws jet::Error when that value is damaged (a bad long-value pointer, say, or one that
    // leads to long-value rows another value of the file was read from: each serves one value).
    Value value(std::size_t column) const;
    // The number in a Byte, Integer or Long column of the current row, as value() gives it but
    // without making a Value; nullopt when null. Throws jet::Error for other column types and
    // for damage.
    std::optional<std::int64_t> integer(std::size_t column) const;
    // The Yes/No of a Boolean column of the current row, as value() gives it but without
    // making a Value (a Yes/No is never null). Throws jet::Error for other column types.
    bool boolean(std::size_t column) const;
    // True when the column is null in the current row (cheaper than value()).
    bool isNull(std::size_t column) const;
    // All values of the current row.
    std::vector<Value> values() const;
    // The text of a Text or Memo column of the current row, written into out (whose capacity
    // is reused, so a loop over rows allocates nothing once out has grown); false, with out
    // emptied, when the value is null. Throws jet::Error for other column types and damage.
    bool readText(std::size_t column, std::u16string& out) const;
    // The same text appended to out, which keeps what it held: false, out unchanged, when null.
    bool appendText(std::size_t column, std::u16string& out) const;
    // The same text as a view into scratch, valid until scratch is next used; nullopt when
    // null. scratch keeps its size between calls (only its first characters are the text), so
    // a loop over rows neither allocates nor fills anything once scratch has grown.
    std::optional<std::u16string_view> text(std::size_t column, std::u16string& scratch) const;
    // The same text appended to out as UTF-8, for callers that write UTF-8 anyway (a dump):
    // converted straight from the stored bytes, with no text in between. False when null.
    // asciiSeen, when given, gets bit c set for each character c below 64 that the text holds,
    // so that a caller that escapes a few of them need not look at the text again.
    bool appendTextUtf8(std::size_t column, std::string& out,
                        std::uint64_t* asciiSeen = nullptr) const;

private:
    struct State;
    explicit RowCursor(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
    friend class Table;
};

} // namespace jet
