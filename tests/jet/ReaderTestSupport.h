#pragma once

// Helpers of the reader tests: the shared samples, mdb-export as an oracle, fixture files made
// by the minimal reference writer, and byte patching.

#include "jet/Calendar.h"
#include "jet/Database.h"
#include "jet/JetFormat.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

#include "JetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace readertest {

inline std::filesystem::path samplesDir() {
    return std::filesystem::path(PAPERDESK_SHARED_DIR) / "jet-samples";
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command and returns its standard output; exitCode receives its status.
inline std::string run(const std::string& command, int* exitCode = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return out;
    }
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    if (exitCode) {
        *exitCode = status;
    }
    return out;
}

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

// A file made by the minimal reference writer (shared/tools/minjet4.py): table `articles` with
// id, title, authors, abstract (Memo), accepted (Yes/No), pages, score, submitted; the long
// abstracts of rows 4, 9, ... span a chain of LVAL pages. Empty when python3 or the tool is
// missing.
inline std::vector<std::uint8_t> minimalFile(int rows, const std::string& options = "") {
    static std::map<std::pair<int, std::string>, std::vector<std::uint8_t>> made;
    if (const auto it = made.find({rows, options}); it != made.end()) {
        return it->second;
    }
    const auto tool = std::filesystem::path(PAPERDESK_SHARED_DIR) / "tools" / "minjet4.py";
    if (!std::filesystem::exists(tool)) {
        return {};
    }
    // A name of this process's own: test processes run side by side.
    const auto path = jettest::uniqueTemporaryPath(".mdb");
    int status = 0;
    run("python3 " + shellQuote(tool.string()) + " " + shellQuote(path.string()) + " " +
            std::to_string(rows) + (options.empty() ? "" : " " + shellQuote(options)) +
            " >/dev/null 2>&1",
        &status);
    if (status != 0) {
        return {};
    }
    auto bytes = readFile(path);
    std::filesystem::remove(path);
    made[{rows, options}] = bytes;
    return bytes;
}

// One cell of mdb-export's CSV: its text, and whether it was quoted (NULL is never quoted).
struct CsvCell {
    std::string text;
    bool quoted = false;
    bool isNull() const { return !quoted && text == "NULL"; }
};
using CsvRow = std::vector<CsvCell>;

// Parses CSV with "" doubling and quoted newlines.
inline std::vector<CsvRow> parseCsv(const std::string& s) {
    std::vector<CsvRow> rows;
    CsvRow row;
    CsvCell cell;
    bool inQuotes = false;
    bool any = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                cell.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                cell.text += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            cell.quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(cell);
            cell = {};
            any = true;
        } else if (c == '\n') {
            row.push_back(cell);
            rows.push_back(row);
            row.clear();
            cell = {};
            any = false;
        } else {
            cell.text += c;
            any = true;
        }
    }
    if (any) {
        row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

inline const char* kExportDateFormat = "%Y-%m-%d %H:%M:%S";

// mdb-export's rows of a table (header first), with NULL marking nulls and binary as hex.
inline std::vector<CsvRow> mdbExport(const std::filesystem::path& file, const std::string& table,
                                     int* exitCode) {
    const std::string cmd = std::string("mdb-export -0 NULL -b hex -D '") + kExportDateFormat +
                            "' -T '" + kExportDateFormat + "' " + shellQuote(file.string()) + " " +
                            shellQuote(table) + " 2>/dev/null";
    return parseCsv(run(cmd, exitCode));
}

inline bool haveMdbExport() {
    int status = 0;
    run("command -v mdb-export >/dev/null 2>&1", &status);
    return status == 0;
}

inline std::string hex(const jet::Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::string dateText(double days) {
    const auto t = jet::civilFromDays(days);
    if (!t) {
        return "?";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(t->year), t->month, t->day, t->hour, t->minute, t->second);
    return buf;
}

// Characters outside the Basic Multilingual Plane, which mdb-export prints as "??".
inline std::string withAstralAsQuestionMarks(const std::u16string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (text::isHighSurrogate(c) && i + 1 < text.size() && text::isLowSurrogate(text[i + 1])) {
            out += u"??";
            ++i;
        } else {
            out += c;
        }
    }
    return text::toUtf8(out);
}

// Compares one of our values with mdb-export's cell; an empty string means they agree,
// otherwise it says how they differ. Where mdbtools 1.0.0 is known to print a value wrongly
// (empty text as NULL, characters beyond the BMP as ??, dates before 1899-12-30 or after about
// year 2700), its cell is not held against ours.
inline std::string compareCell(const jet::Column& column, const jet::Value& value,
                               const CsvCell& cell) {
    using jet::ColumnType;
    if (jet::isNull(value)) {
        return cell.isNull() ? "" : "null, mdb-export has " + cell.text;
    }
    if (const auto* text = std::get_if<std::u16string>(&value)) {
        if (text->empty() && cell.isNull()) {
            return ""; // mdbtools 1.0.0 prints empty text as NULL
        }
        const std::string ours = withAstralAsQuestionMarks(*text);
        return ours == cell.text ? "" : "text '" + ours + "', mdb-export '" + cell.text + "'";
    }
    if (cell.isNull()) {
        return "a value where mdb-export has NULL";
    }
    std::string ours;
    if (const auto* b = std::get_if<bool>(&value)) {
        ours = *b ? "1" : "0";
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        ours = std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        const double theirs = std::strtod(cell.text.c_str(), nullptr);
        if (column.type == ColumnType::Single) {
            return static_cast<float>(theirs) == static_cast<float>(*d)
                       ? ""
                       : "single " + std::to_string(*d) + ", mdb-export " + cell.text;
        }
        return std::fabs(theirs - *d) <= 1e-15 * std::max(1.0, std::fabs(*d))
                   ? ""
                   : "double " + std::to_string(*d) + ", mdb-export " + cell.text;
    } else if (const auto* c = std::get_if<jet::Currency>(&value)) {
        char buf[64];
        const std::int64_t whole = c->scaled / 10000;
        const std::int64_t frac = std::llabs(c->scaled % 10000);
        std::snprintf(buf, sizeof buf, "%s%lld.%04lld", c->scaled < 0 && whole == 0 ? "-" : "",
                      static_cast<long long>(whole), static_cast<long long>(frac));
        ours = buf;
    } else if (const auto* dt = std::get_if<jet::DateTime>(&value)) {
        if (dt->days < 0 || dt->days > 292000) {
            return ""; // outside what mdbtools 1.0.0 prints right
        }
        ours = dateText(dt->days);
    } else if (const auto* bytes = std::get_if<jet::Bytes>(&value)) {
        ours = hex(*bytes);
    } else if (const auto* dec = std::get_if<jet::Decimal>(&value)) {
        ours = jet::decimalText(*dec);
    }
    return ours == cell.text ? "" : "'" + ours + "', mdb-export '" + cell.text + "'";
}

// Reading and patching the bytes of a Jet fixture, in the library's names for its layout.
namespace patch {

using Bytes = std::vector<std::uint8_t>;
using namespace jet::detail;

inline constexpr const Layout& kLayout = kJet4;
inline constexpr std::size_t kPage = kLayout.pageSize;

// The bytes at at, checked to be in b (at() throws, so a fixture that lacks them fails).
inline std::uint16_t get16(const Bytes& b, std::size_t at) {
    return jet::detail::get16(&b.at(at + 1) - 1);
}
inline std::uint32_t get32(const Bytes& b, std::size_t at) {
    return jet::detail::get32(&b.at(at + 3) - 3);
}
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    jet::detail::put16(&b.at(at + 1) - 1, v);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    jet::detail::put32(&b.at(at + 3) - 3, v);
}

// Where the slot of row `slot` of the data page `page` is, in a file of that layout.
inline std::size_t slotAt(std::size_t page, std::size_t slot, const Layout& layout = kLayout) {
    return page * layout.pageSize + layout.dataSlotTable() + 2 * slot;
}

// The block of column `column` (in stored order) of a Jet 4 definition on page tdef that has no
// real indexes, as minjet4 writes them.
inline std::size_t columnBlockAt(std::size_t tdef, std::size_t column) {
    return tdef * kPage + kLayout.tdefRealIndexStart + kLayout.columnBlockSize * column;
}

// The start of row `slot` of the Jet 4 data page `page`.
inline std::size_t rowStart(const Bytes& b, std::size_t page, std::size_t slot) {
    return page * kPage + (get16(b, slotAt(page, slot)) & kSlotOffsetMask);
}

// The first data page from page `from` on of the table defined on page tdef, or 0.
inline std::size_t dataPageOf(const Bytes& b, std::uint32_t tdef, const Layout& layout = kLayout,
                              std::size_t from = 1) {
    for (std::size_t p = from; p < b.size() / layout.pageSize; ++p) {
        const std::size_t at = p * layout.pageSize;
        if (b[at + layout.pageKind] == kPageData && get32(b, at + layout.dataOwner) == tdef) {
            return p;
        }
    }
    return 0;
}

// The page that holds the rows of `articles` (its definition is on page 5).
inline std::size_t dataPage(const Bytes& b) {
    const std::size_t page = dataPageOf(b, 5, kLayout, 6);
    if (page == 0) {
        ADD_FAILURE() << "no data page of articles in the fixture";
    }
    return page;
}

} // namespace patch

} // namespace readertest
