#include "ListTable.h"

#include "CsvReader.h"
#include "ListText.h"
#include "NearName.h"

#include <fstream>

namespace cataloguetool {

namespace {

constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;

enum class ListFormat { Text, Xlsx, Ods, Xls };

// The form of a list, by its first bytes and, for a zip, its name.
ListFormat formatOf(const std::filesystem::path& file, std::string_view start) {
    const std::string extension = lowerAscii(file.extension().string());
    if (start.substr(0, 4) == "PK\x03\x04") {
        return extension == ".ods" ? ListFormat::Ods : ListFormat::Xlsx;
    }
    if (start.substr(0, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") {
        return ListFormat::Xls;
    }
    return ListFormat::Text;
}

} // namespace

std::vector<SheetRow> csvRows(std::string_view text) {
    const std::vector<CsvRecord> records = parseCsv(text, findCsvDelimiter(text));
    std::vector<SheetRow> rows;
    rows.reserve(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        SheetRow row{r + 1, {}};
        for (const auto& field : records[r].fields) {
            row.cells.push_back(field.text);
        }
        while (!row.cells.empty() && row.cells.back().empty()) {
            row.cells.pop_back();
        }
        if (!row.cells.empty()) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

ListTable readListTable(const std::filesystem::path& file, std::string_view encoding) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        throw std::runtime_error(std::filesystem::exists(file, ec) ? "cannot be read"
                                                                   : "there is no such file");
    }
    char start[8] = {};
    in.read(start, sizeof start);
    const std::string_view head(start, static_cast<std::size_t>(in.gcount()));
    const ListFormat format = formatOf(file, head);
    ListTable table;
    if (format == ListFormat::Xls) {
        throw std::runtime_error("is an Excel 97-2003 workbook (.xls), which this tool does not "
                                 "read: save it as .xlsx or as CSV");
    }
    if (format != ListFormat::Text && !encoding.empty()) {
        throw std::runtime_error("--encoding is for CSV; a workbook says its own");
    }
    if (format == ListFormat::Xlsx) {
        table.rows = readXlsxSheet(file);
        return table;
    }
    if (format == ListFormat::Ods) {
        table.rows = readOdsSheet(file);
        return table;
    }
    in.seekg(0);
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxListBytes) {
            throw std::runtime_error("is larger than " + std::to_string(kMaxListBytes >> 20) +
                                     " MB: not a list of papers");
        }
    }
    if (in.bad()) {
        throw std::runtime_error("cannot be read");
    }
    ListText text = decodeListText(bytes, encoding);
    table.note = std::move(text.note);
    table.rows = csvRows(text.text);
    return table;
}

} // namespace cataloguetool
