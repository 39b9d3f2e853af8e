#pragma once

#include "SheetReader.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cataloguetool {

// A list file as rows of cells, whatever form the spreadsheet program saved it in.
struct ListTable {
    std::vector<SheetRow> rows; // rows that hold something, numbered as the spreadsheet shows them
    std::string note;           // how the text was read, when worth a line (or empty)
};

// Reads an XLSX or ODS workbook's first sheet, or a CSV (or tab-separated text) in any of the
// encodings of decodeListText, with its delimiter found from the header line. encoding, for
// CSV only, forces one. Throws std::runtime_error with a message for the organiser.
ListTable readListTable(const std::filesystem::path& file, std::string_view encoding = {});

// The rows of CSV text as a spreadsheet program numbers them: one per record, so that a record
// with a line break inside a quoted field is one row.
std::vector<SheetRow> csvRows(std::string_view text);

} // namespace cataloguetool
