#pragma once

// Test fixtures for every test folder: Jet files written by the project's writer.

#include "jet/Writer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace jettest {

// A column of the given type with the writer's defaults (Text(255), nullable, compressed).
jet::ColumnSpec column(std::u16string name, jet::ColumnType type);

// Writes the tables to a new .mdb file in the system temporary folder and returns its path.
// The caller removes it; TemporaryDatabase does that itself.
std::filesystem::path writeTemporaryDatabase(const std::vector<jet::TableSpec>& tables);

// A unique path in the temporary folder that does not exist yet (suffix: ".mdb", say).
std::filesystem::path uniqueTemporaryPath(const std::string& suffix);

// Points the long value of every row of a Jet 4 file (written by our writer) at the long-value
// rows of the first row that has one, as a damaged file may: the 12-byte value headers held
// in the rows of data pages that lead to a long-value row all become the first one's. Returns
// how many headers there were, the first one included.
std::size_t shareFirstLongValue(std::vector<std::uint8_t>& bytes);

// A database file that lives as long as this object.
class TemporaryDatabase {
public:
    explicit TemporaryDatabase(const std::vector<jet::TableSpec>& tables)
        : m_path(writeTemporaryDatabase(tables)) {}
    TemporaryDatabase(const TemporaryDatabase&) = delete;
    TemporaryDatabase& operator=(const TemporaryDatabase&) = delete;
    ~TemporaryDatabase();

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace jettest
