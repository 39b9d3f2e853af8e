#include "jet/Writer.h"

#include "jet/FileBuilder.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace jet {

namespace detail {

namespace {

bool isFixed(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Currency:
    case ColumnType::Single:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return true;
    default:
        return false;
    }
}

// Access refuses object names that are empty, longer than 64 characters, start with a space
// or hold control characters or any of . ! ` [ ].
void checkName(std::u16string_view name, const std::string& what) {
    if (name.empty()) {
        throw Error(what + " has no name");
    }
    if (name.size() > 64) {
        throw Error(what + " " + named(name) + " is longer than 64 characters");
    }
    if (name.front() == u' ') {
        throw Error(what + " " + named(name) + " starts with a space");
    }
    for (char16_t c : name) {
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
            throw Error(what + " " + named(name) + " holds a character Access does not allow");
        }
    }
}

ColumnPlan planColumn(const ColumnSpec& spec, std::uint16_t number) {
    ColumnPlan c;
    c.name = spec.name;
    c.type = spec.type;
    c.number = number;
    c.fixed = isFixed(spec.type);
    c.autoNumber = spec.autoNumber;
    c.nullable = spec.nullable;
    switch (spec.type) {
    case ColumnType::Text:
        c.size = static_cast<std::uint16_t>(2 * spec.textLength);
        c.compress = spec.compressUnicode;
        break;
    case ColumnType::Memo:
        c.compress = spec.compressUnicode;
        break;
    case ColumnType::Binary:
        c.size = static_cast<std::uint16_t>(2 * spec.textLength);
        break;
    case ColumnType::Ole:
        break;
    case ColumnType::Boolean:
        c.size = 1; // Access records 1 although the value lives in the null mask
        break;
    default:
        c.size = static_cast<std::uint16_t>(fixedSize(spec.type));
        break;
    }
    return c;
}

double nowAsDate() {
    using namespace std::chrono;
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // 1970-01-01 is day 25569 of the Jet calendar.
    return 25569.0 + seconds / 86400.0;
}

} // namespace

TablePlan planTable(const std::u16string& name, const std::vector<ColumnSpec>& columns,
                    bool system) {
    TablePlan t;
    t.name = name;
    t.system = system;
    std::uint16_t fixedOffset = 0;
    for (const ColumnSpec& spec : columns) {
        ColumnPlan c = planColumn(spec, static_cast<std::uint16_t>(t.columns.size()));
        if (c.fixed) {
            c.fixedOffset = fixedOffset;
            // A Yes/No value is its bit in the null mask and takes no room.
            if (c.type != ColumnType::Boolean) {
                fixedOffset = static_cast<std::uint16_t>(fixedOffset + c.size);
            }
        } else {
            c.varIndex = t.varCount++;
        }
        t.columns.push_back(std::move(c));
    }
    t.fixedAreaSize = fixedOffset;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (isLongValue(t.columns[i].type)) {
            t.longValues.push_back(LongValueColumn{i, 0, 0, {}, {}});
        }
    }
    return t;
}

[[noreturn]] void FileBuilder::fail(const TablePlan& table, std::size_t row,
                                    const ColumnPlan& column, const std::string& what) const {
    throw Error(table.label() + ", row " + std::to_string(row + 1) + ", column " +
                named(column.name) + ": " + what);
}

std::vector<std::uint8_t> FileBuilder::build() {
    m_tables = systemTables();
    for (const TableSpec& spec : m_specs) {
        TablePlan t = planTable(spec.name, spec.columns, false);
        t.rows = &spec.rows;
        m_tables.push_back(std::move(t));
    }
    planPages();
    fillCatalogue();
    for (TablePlan& t : m_tables) {
        writeRows(t);
    }
    writeUsageMaps();
    for (const TablePlan& t : m_tables) {
        writeTdef(t);
    }
    writeGlobalMap();
    writeHeader();
    return m_file.take();
}

// Page 0 the header, page 1 the global usage map, then the table definitions (the system
// tables' on pages 2 to 5, as in every Jet file), the usage map pages, and the rows.
constexpr std::uint32_t kLastSystemDefinition = 5;

void FileBuilder::planPages() {
    m_file.addPage();
    m_file.addPage();
    for (TablePlan& t : m_tables) {
        const std::size_t pages = tdefPageCount(encodeTdef(t).size());
        for (std::size_t i = 0; i < pages; ++i) {
            t.tdefPages.push_back(m_file.addPage());
        }
        if (t.system && t.tdefPage() == kLastSystemDefinition) {
            // The usage maps of all tables follow the system definitions.
            std::size_t rows = 0;
            for (const TablePlan& u : m_tables) {
                rows += 2 + 2 * u.longValues.size();
            }
            for (std::size_t i = 0; i < (rows + kMapRowsPerPage - 1) / kMapRowsPerPage; ++i) {
                m_mapPages.push_back(m_file.addPage());
            }
        }
    }
    auto nextMapRow = [this] {
        const std::uint32_t index = m_mapRows++;
        return rowPointer(m_mapPages[index / kMapRowsPerPage],
                          static_cast<std::uint32_t>(index % kMapRowsPerPage));
    };
    for (TablePlan& t : m_tables) {
        t.usedMap = nextMapRow();
        t.freeMap = nextMapRow();
        for (LongValueColumn& lv : t.longValues) {
            lv.usedMap = nextMapRow();
            lv.freeMap = nextMapRow();
        }
    }
}

} // namespace detail

using namespace detail;

void Writer::addTable(TableSpec table) {
    const std::string label = "table " + named(table.name);
    checkName(table.name, "a table");
    for (const char16_t* reserved :
         {u"MSysObjects", u"MSysACEs", u"MSysQueries", u"MSysRelationships", u"MSysDb"}) {
        if (text::equalsIgnoringLatin1Case(table.name, reserved)) {
            throw Error(label + " has the name of a system table");
        }
    }
    for (const TableSpec& other : m_tables) {
        if (text::equalsIgnoringLatin1Case(other.name, table.name)) {
            throw Error(label + " is already added");
        }
    }
    if (table.columns.empty()) {
        throw Error(label + " has no columns");
    }
    if (table.columns.size() > 255) {
        throw Error(label + " has more than 255 columns");
    }
    bool hasAutoNumber = false;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnSpec& c = table.columns[i];
        checkName(c.name, label + ": a column");
        for (std::size_t j = 0; j < i; ++j) {
            if (text::equalsIgnoringLatin1Case(table.columns[j].name, c.name)) {
                throw Error(label + ": the column " + named(c.name) + " is named twice");
            }
        }
        if (c.type == ColumnType::Text) {
            if (c.textLength < 1 || c.textLength > 255) {
                throw Error(label + ": the Text column " + named(c.name) +
                            " must be 1 to 255 characters long");
            }
        } else if (!isFixed(c.type) && !isLongValue(c.type)) {
            throw Error(label + ": the writer does not write " + columnTypeName(c.type) +
                        " columns (" + named(c.name) + ")");
        }
        if (c.autoNumber) {
            if (c.type != ColumnType::Long) {
                throw Error(label + ": the AutoNumber column " + named(c.name) + " must be a Long");
            }
            if (hasAutoNumber) {
                throw Error(label + " has more than one AutoNumber column");
            }
            hasAutoNumber = true;
        }
    }
    m_tables.push_back(std::move(table));
}

std::vector<std::uint8_t> Writer::build() const {
    FileBuilder builder(m_tables, m_hasCreated ? m_created.days : nowAsDate());
    return builder.build();
}

void Writer::writeFile(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = build();
    namespace fs = std::filesystem;
    const fs::path target(std::u8string(path.begin(), path.end()));
    std::random_device random;
    fs::path temporary;
    for (int attempt = 0;; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temporary = target;
        temporary += suffix;
        std::error_code ec;
        if (!fs::exists(temporary, ec)) {
            break;
        }
        if (attempt > 16) {
            throw Error("cannot find a free temporary name beside " + path);
        }
    }
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw Error("cannot create a temporary file beside " + path);
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Error("cannot write " + path + ": the disc may be full");
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw Error("cannot write " + path + ": " + ec.message());
    }
}

} // namespace jet
