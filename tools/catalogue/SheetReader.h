#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace cataloguetool {

// One row of a sheet that holds something: its number as the spreadsheet shows it (from 1) and
// its cells from column A, as text (UTF-8); empty cells are empty, trailing ones left off.
struct SheetRow {
    std::size_t row = 0;
    std::vector<std::string> cells;
};

// What reading a sheet may take: a workbook is a zip whose parts may inflate to anything and
// whose cells may say they repeat a million times.
struct SheetLimits {
    std::size_t maxPartBytes = std::size_t{64} << 20; // one inflated XML part
    std::size_t maxCells = 2'000'000;                 // cells that hold something
    std::size_t maxRows = 1'048'576;                  // as Excel and LibreOffice
    std::size_t maxColumns = 16'384;
};

// A workbook that cannot be read, or not within the limits; the message says why.
struct SheetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether this build reads XLSX and ODS (the Windows build reads CSV only).
bool canReadSpreadsheets();

// The first sheet of an XLSX or ODS workbook. Numbers read as the shortest text of their value
// (12, not 12.0), booleans as TRUE and FALSE. Throws SheetError.
std::vector<SheetRow> readXlsxSheet(const std::filesystem::path& file,
                                    const SheetLimits& limits = {});
std::vector<SheetRow> readOdsSheet(const std::filesystem::path& file,
                                   const SheetLimits& limits = {});

} // namespace cataloguetool
