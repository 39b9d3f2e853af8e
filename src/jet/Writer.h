#pragma once

#include "jet/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

// What a column of a table to be written is.
struct ColumnSpec {
    std::u16string name;
    ColumnType type = ColumnType::Text;
    // Text only: the length in characters (1..255).
    std::uint16_t textLength = 255;
    // Long only, one a table: AutoNumber. Values given for it are written as they are and
    // raise the counter when higher; a null gets the highest number so far plus one.
    bool autoNumber = false;
    // Text and Memo: allow Jet 4 unicode compression where it is shorter.
    bool compressUnicode = true;
    // False: a null in this column is refused (checked here; the file records no property).
    bool nullable = true;
};

struct TableSpec {
    std::u16string name;
    std::vector<ColumnSpec> columns;
    // Each row holds one value per column, in column order; a value's alternative must fit
    // the column type (see Value); std::monostate is null (not allowed for Yes/No, which has
    // no null in Jet). Supported types: Boolean, Byte, Integer, Long, Currency, Single,
    // Double, DateTime, Text, Memo and Ole.
    std::vector<std::vector<Value>> rows;
};

// Writes Jet 4 (Access 2000 format) databases with the system tables and catalogue rows that
// Access-made files have. Throws jet::Error on input that does not fit (a text over its
// length, a value of the wrong kind, duplicate names).
class Writer {
public:
    // Checks the names and column definitions (values are checked by build()).
    void addTable(TableSpec table);
    // The creation time stored in the header and the catalogue; the current time when unset.
    // Set it to make two builds of the same tables byte for byte equal.
    void setCreationTime(DateTime when) {
        m_created = when;
        m_hasCreated = true;
    }
    // The whole file.
    std::vector<std::uint8_t> build() const;
    // Builds and writes to path through a temporary file renamed into place, so a failure
    // leaves no partial file.
    void writeFile(const std::string& path) const;

private:
    std::vector<TableSpec> m_tables;
    DateTime m_created;
    bool m_hasCreated = false;
};

} // namespace jet
