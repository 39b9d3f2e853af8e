#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cataloguetool {

struct CsvField {
    std::string text; // UTF-8, quotes removed
    bool quoted = false;
};

struct CsvRecord {
    std::size_t line = 0; // line on which the record starts, from 1
    std::vector<CsvField> fields;
};

// Parses RFC 4180 text (CRLF or LF line ends, an optional UTF-8 byte order mark, a final line
// end optional) with fields separated by delimiter. Throws std::runtime_error naming the line
// for a quote left open or text after a closing quote.
std::vector<CsvRecord> parseCsv(std::string_view text, char delimiter = ',');

// The delimiter a spreadsheet program used, found from the header line: whichever of ',' ';'
// and tab it holds most often outside quotes; ',' when it holds none.
char findCsvDelimiter(std::string_view text);

} // namespace cataloguetool
