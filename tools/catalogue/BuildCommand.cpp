#include "Arguments.h"
#include "CatalogueTable.h"
#include "CatalogueTool.h"
#include "CsvReader.h"
#include "ListText.h"

#include "catalogue/ArticleSchema.h"
#include "jet/Calendar.h"
#include "jet/Writer.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace cataloguetool {

namespace {

const char* const kBuildHelp =
    "usage: paperdesk-catalogue build CSV -o FILE [--table NAME] [--encoding NAME]\n"
    "\n"
    "Writes a Jet 4 catalogue with one table (default: articles) from a CSV file whose\n"
    "header names the columns, each optionally typed as name:type, with the types\n"
    "  long integer byte double single currency datetime yesno text text(N) memo autonumber\n"
    "An untyped column is text(255), except the catalogue's own columns, which default to\n"
    "  id:long title:text(255) aut:memo pages:integer exdata:yesno filename:text(255)\n"
    "An empty unquoted field is null, \"\" is empty text; Yes/No takes true/false/yes/no/1/0;\n"
    "Date/Time takes YYYY-MM-DD[THH:MM[:SS[.mmm]]]. On bad input nothing is written.\n"
    "\n"
    "The CSV may be UTF-8 (with or without a byte order mark), UTF-16 with a byte order mark\n"
    "(Excel's Unicode text) or Windows-1256 (Excel's CSV on a Persian Windows), which is taken\n"
    "when the file is not UTF-8, with a line saying so; --encoding utf-8, utf-16, utf-16le,\n"
    "utf-16be or windows-1256 says which. Text that is not valid in its encoding is refused.\n"
    "The fields are separated by ',', ';' or tabs, whichever the header line holds most.\n";

// A problem in the input, with where it is.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string lower(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return text;
}

jet::ColumnSpec columnFromHeader(const std::string& cell) {
    const std::size_t colon = cell.rfind(':');
    std::string name = colon == std::string::npos ? cell : cell.substr(0, colon);
    std::string type = colon == std::string::npos ? "" : lower(cell.substr(colon + 1));
    if (name.empty()) {
        throw InputError("a column has no name");
    }
    jet::ColumnSpec spec;
    spec.name = text::fromUtf8(name);
    if (type.empty()) {
        for (const auto& standard : catalogue::articleColumns()) {
            if (text::equalsIgnoringLatin1Case(standard.name, spec.name)) {
                jet::ColumnSpec typed = standard;
                typed.name = spec.name;
                return typed;
            }
        }
        type = "text(255)";
    }
    static const std::pair<const char*, jet::ColumnType> types[] = {
        {"long", jet::ColumnType::Long},         {"integer", jet::ColumnType::Integer},
        {"byte", jet::ColumnType::Byte},         {"double", jet::ColumnType::Double},
        {"single", jet::ColumnType::Single},     {"currency", jet::ColumnType::Currency},
        {"datetime", jet::ColumnType::DateTime}, {"yesno", jet::ColumnType::Boolean},
        {"memo", jet::ColumnType::Memo},         {"text", jet::ColumnType::Text}};
    if (type == "autonumber") {
        spec.type = jet::ColumnType::Long;
        spec.autoNumber = true;
        return spec;
    }
    if (type.rfind("text(", 0) == 0 && type.back() == ')') {
        const std::string digits = type.substr(5, type.size() - 6);
        int length = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (ec != std::errc() || end != digits.data() + digits.size() || length < 1 ||
            length > 255) {
            throw InputError("column '" + name + "': text length must be 1 to 255");
        }
        spec.type = jet::ColumnType::Text;
        spec.textLength = static_cast<std::uint16_t>(length);
        return spec;
    }
    for (const auto& [typeName, columnType] : types) {
        if (type == typeName) {
            spec.type = columnType;
            return spec;
        }
    }
    throw InputError("column '" + name + "': unknown type '" + type + "'");
}

template <typename T> bool parseWhole(const std::string& text, T& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end && begin != end;
}

std::optional<double> parseDouble(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

// A decimal with up to four places, exactly, as Jet's scaled Currency.
std::optional<std::int64_t> parseCurrency(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::uint64_t kLimit = 9223372036854775808ULL; // magnitude of the minimum
    std::uint64_t value = 0;
    int places = -1;
    bool digits = false;
    const auto push = [&](unsigned digit) {
        if (value > (kLimit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        return true;
    };
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && places < 0) {
            places = 0;
            continue;
        }
        if (c < '0' || c > '9' || places == 4 || !push(static_cast<unsigned>(c - '0'))) {
            return std::nullopt;
        }
        digits = true;
        if (places >= 0) {
            ++places;
        }
    }
    for (int p = places < 0 ? 0 : places; p < 4; ++p) {
        if (!push(0)) {
            return std::nullopt;
        }
    }
    if (!digits || (!negative && value == kLimit)) {
        return std::nullopt;
    }
    return negative ? static_cast<std::int64_t>(~value + 1) : static_cast<std::int64_t>(value);
}

std::optional<double> parseDateTime(const std::string& text) {
    jet::CivilTime t;
    long long year = 0;
    char sep = 0;
    int consumed = 0;
    t.hour = t.minute = t.second = t.millisecond = 0;
    // YYYY-MM-DD, then optional [T ]HH:MM[:SS[.mmm]]
    if (std::sscanf(text.c_str(), "%4lld-%2d-%2d%n", &year, &t.month, &t.day, &consumed) != 3 ||
        consumed != 10) {
        return std::nullopt;
    }
    t.year = year;
    std::size_t i = 10;
    if (i < text.size()) {
        sep = text[i++];
        if (sep != 'T' && sep != ' ') {
            return std::nullopt;
        }
        const std::string rest = text.substr(i);
        int n = 0;
        if (std::sscanf(rest.c_str(), "%2d:%2d%n", &t.hour, &t.minute, &n) != 2 || n != 5) {
            return std::nullopt;
        }
        std::size_t j = 5;
        if (j < rest.size()) {
            if (std::sscanf(rest.c_str() + j, ":%2d%n", &t.second, &n) != 1 || n != 3) {
                return std::nullopt;
            }
            j += 3;
            if (j < rest.size()) {
                if (std::sscanf(rest.c_str() + j, ".%3d%n", &t.millisecond, &n) != 1 || n != 4 ||
                    j + 4 != rest.size()) {
                    return std::nullopt;
                }
            }
        }
    }
    return jet::daysFromCivil(t);
}

jet::Value parseValue(const jet::ColumnSpec& column, const CsvField& field) {
    const std::string& text = field.text;
    if (text.empty() && !field.quoted) {
        if (column.type == jet::ColumnType::Boolean) {
            throw InputError("a Yes/No value cannot be null (write false)");
        }
        return std::monostate{};
    }
    switch (column.type) {
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo: {
        std::u16string value = text::fromUtf8(text);
        if (column.type == jet::ColumnType::Text && value.size() > column.textLength) {
            const std::string name = text::toUtf8(column.name);
            throw InputError("the text has " + std::to_string(value.size()) +
                             " characters; the column holds " + std::to_string(column.textLength) +
                             " (for longer texts, type it as memo in the header: " + name +
                             ":memo)");
        }
        return value;
    }
    case jet::ColumnType::Boolean: {
        const std::string word = lower(text);
        if (word == "true" || word == "yes" || word == "1") {
            return true;
        }
        if (word == "false" || word == "no" || word == "0") {
            return false;
        }
        throw InputError("'" + text + "' is not a Yes/No value");
    }
    case jet::ColumnType::Byte:
    case jet::ColumnType::Integer:
    case jet::ColumnType::Long: {
        std::int64_t value = 0;
        const std::int64_t min = column.type == jet::ColumnType::Byte      ? 0
                                 : column.type == jet::ColumnType::Integer ? -32768
                                                                           : -2147483648LL;
        const std::int64_t max = column.type == jet::ColumnType::Byte      ? 255
                                 : column.type == jet::ColumnType::Integer ? 32767
                                                                           : 2147483647LL;
        if (!parseWhole(text, value) || value < min || value > max) {
            throw InputError("'" + text + "' is not a whole number from " + std::to_string(min) +
                             " to " + std::to_string(max));
        }
        return value;
    }
    case jet::ColumnType::Double:
    case jet::ColumnType::Single: {
        const auto value = parseDouble(text);
        if (!value || (column.type == jet::ColumnType::Single && std::isfinite(*value) &&
                       std::fabs(*value) > std::numeric_limits<float>::max())) {
            throw InputError("'" + text + "' is not a number");
        }
        return column.type == jet::ColumnType::Single
                   ? static_cast<double>(static_cast<float>(*value))
                   : *value;
    }
    case jet::ColumnType::Currency: {
        const auto value = parseCurrency(text);
        if (!value) {
            throw InputError("'" + text + "' is not an amount with up to four decimals");
        }
        return jet::Currency{*value};
    }
    case jet::ColumnType::DateTime: {
        const auto value = parseDateTime(text);
        if (!value) {
            throw InputError("'" + text + "' is not a date (YYYY-MM-DD[THH:MM[:SS[.mmm]]])");
        }
        return jet::DateTime{*value};
    }
    default:
        throw InputError("unsupported column type");
    }
}

} // namespace

void writeCatalogueTable(const std::vector<CsvRecord>& records, const std::string& tableName,
                         const std::filesystem::path& file) {
    if (records.empty()) {
        throw TableInputError(1, "no header row");
    }
    jet::TableSpec table;
    table.name = text::fromUtf8(tableName);
    try {
        for (const auto& cell : records[0].fields) {
            table.columns.push_back(columnFromHeader(cell.text));
        }
    } catch (const InputError& e) {
        throw TableInputError(records[0].line, e.what());
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() != table.columns.size()) {
            throw TableInputError(record.line, std::to_string(record.fields.size()) +
                                                   " fields; the header has " +
                                                   std::to_string(table.columns.size()));
        }
        std::vector<jet::Value> row;
        row.reserve(table.columns.size());
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            try {
                row.push_back(parseValue(table.columns[c], record.fields[c]));
            } catch (const InputError& e) {
                throw TableInputError(record.line, "column '" +
                                                       text::toUtf8(table.columns[c].name) +
                                                       "': " + e.what());
            }
        }
        table.rows.push_back(std::move(row));
    }
    jet::Writer writer;
    writer.addTable(std::move(table));
    const std::u8string name = file.u8string();
    writer.writeFile(std::string(name.begin(), name.end()));
}

int buildCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed =
        parseCommand({"build", kBuildHelp, {"-o", "--output", "--table", "--encoding"}, 1}, args,
                     out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    auto output = parsed->option("-o");
    if (!output) {
        output = parsed->option("--output");
    }
    if (!output) {
        std::fputs(kBuildHelp, err);
        return kExitUsage;
    }
    const std::string& csvPath = parsed->positional[0];
    std::ifstream in(std::filesystem::u8path(csvPath), std::ios::binary);
    if (!in) {
        std::fprintf(err, "paperdesk-catalogue: %s: cannot be read\n", csvPath.c_str());
        return kExitProblems;
    }
    std::ostringstream content;
    content << in.rdbuf();

    std::vector<CsvRecord> records;
    try {
        const ListText text =
            decodeListText(content.str(), parsed->option("--encoding").value_or(""));
        if (!text.note.empty()) {
            std::fprintf(err, "paperdesk-catalogue: %s: %s\n", csvPath.c_str(), text.note.c_str());
        }
        records = parseCsv(text.text, findCsvDelimiter(text.text));
    } catch (const std::runtime_error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", csvPath.c_str(), e.what());
        return kExitProblems;
    }
    if (records.empty()) {
        std::fprintf(err, "paperdesk-catalogue: %s: no header row\n", csvPath.c_str());
        return kExitProblems;
    }

    try {
        writeCatalogueTable(records, parsed->option("--table").value_or("articles"),
                            std::filesystem::u8path(*output));
    } catch (const TableInputError& e) {
        std::fprintf(err, "paperdesk-catalogue: %s:%zu: %s\n", csvPath.c_str(), e.line, e.what());
        return kExitProblems;
    } catch (const jet::Error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", output->c_str(), e.what());
        return kExitProblems;
    }
    return kExitOk;
}

} // namespace cataloguetool
