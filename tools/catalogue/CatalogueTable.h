#pragma once

#include "CsvReader.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cataloguetool {

// A value or header that a table cannot take, with the record's line.
struct TableInputError : std::runtime_error {
    TableInputError(std::size_t line, const std::string& what)
        : std::runtime_error(what), line(line) {}
    std::size_t line;
};

// Writes a Jet 4 catalogue holding one table: records[0] names its columns (name or name:type,
// the catalogue's own columns typed as the articles table has them), each further record is a
// row. Nothing is written when a record is wrong (TableInputError) or the writer fails
// (jet::Error).
void writeCatalogueTable(const std::vector<CsvRecord>& records, const std::string& tableName,
                         const std::filesystem::path& file);

} // namespace cataloguetool
