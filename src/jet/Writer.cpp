#include "jet/Writer.h"

#include "jet/PageBuilder.h"
#include "jet/Rc4.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <span>
#include <system_error>

namespace jet {
namespace {

using Page = std::span<std::uint8_t>;

constexpr std::size_t kPageSize = PageBuilder::kPageSize;
constexpr std::uint32_t kTdefMagic = 0x0659;
constexpr std::uint16_t kSortGeneral = 0x0409;
constexpr std::uint16_t kCodePage = 1252;

// Column flags of a table definition.
constexpr std::uint8_t kColumnFixed = 0x01;
constexpr std::uint8_t kColumnUpdatable = 0x02;
constexpr std::uint8_t kColumnAutoNumber = 0x04;
constexpr std::uint8_t kColumnCompressedUnicode = 0x01; // in the second flag byte

constexpr std::uint8_t kTableUser = 0x4E;
constexpr std::uint8_t kTableSystem = 0x53;

// Catalogue ids of the containers and of the database object.
constexpr std::int64_t kRootContainer = 0x0F000000;
constexpr std::int64_t kTablesContainer = 0x0F000001;
constexpr std::int64_t kDatabasesContainer = 0x0F000002;
constexpr std::int64_t kRelationshipsContainer = 0x0F000003;
constexpr std::int64_t kDatabaseObject = 0x10000000;
constexpr std::int64_t kSystemObjectFlags = -2147483647 - 1; // 0x80000000
constexpr std::int64_t kObjectTable = 1;
constexpr std::int64_t kObjectDatabase = 2;
constexpr std::int64_t kObjectContainer = 3;

// The security ids a Jet-made blank database uses: the engine owns the system objects, the
// creating user (Admin) owns the database object and the tables made after it.
const Bytes kSidEngine = {0x65, 0x89};
const Bytes kSidAdmin = {0x64, 0x8B};
const Bytes kSidAdmins = {0x65, 0x8B};
const Bytes kSidCreator = {0x65, 0x8E};
// Full rights on a table for its owner and the administrators, as Jet grants them.
constexpr std::int64_t kTableRights = 0xFFEFF;

// Long values: at most this many bytes stay inside the row; one LVAL row holds up to
// kLongValueRow bytes; longer values become a chain of rows, each led by the next pointer.
constexpr std::size_t kInlineLongValue = 64;
constexpr std::size_t kLongValueRow = RowPlacer::kMaxRow - 4;
// The longest row Jet 4 takes ("Record is too large" past it), though a page has a little more
// room.
constexpr std::size_t kMaxDataRow = 4060;
constexpr std::size_t kLongValueHeader = 12;
constexpr std::uint32_t kMaxLongValue = 0xFFFFFF;

// Usage maps: an inline map row holds a start page and a bitmap of 512 pages; a referencing
// row holds the numbers of map pages, each a bitmap of 32,736 pages.
constexpr std::size_t kMapRow = 69;
constexpr std::size_t kInlineMapPages = (kMapRow - 5) * 8;
constexpr std::size_t kMapPageSpan = (kPageSize - 4) * 8;
constexpr std::size_t kReferenceSlots = (kMapRow - 1) / 4;
constexpr std::size_t kMapRowsPerPage = (kPageSize - PageBuilder::kDataPageHeader) / (kMapRow + 2);

// Dates Access accepts: 100-01-01 up to the end of 9999-12-31.
constexpr double kFirstDate = -657434.0;
constexpr double kEndOfDates = 2958466.0;

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void append16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

template <typename T> void putBits(std::uint8_t* p, T v) {
    static_assert(sizeof(T) <= 8);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    // The file is little-endian; so is every machine we build for, but say it.
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(p, raw, sizeof(T));
}

std::string named(std::u16string_view name) {
    return "'" + text::toUtf8(name) + "'";
}

// Jet 4 text: UCS-2, or "compressed": FF FE, then runs in which each 00 byte switches between
// one byte a character (U+0001..U+00FF) and two. A character whose low byte is 0 would read as
// a switch, so text holding one is never compressed.
void encodeText(std::u16string_view text, bool compress, Bytes& out) {
    out.clear();
    bool compressible = compress && !text.empty();
    std::size_t compressedSize = 2;
    if (compressible) {
        bool single = true;
        for (char16_t c : text) {
            if ((c & 0xFF) == 0) {
                compressible = false;
                break;
            }
            const bool wantSingle = c < 0x100;
            if (wantSingle != single) {
                ++compressedSize;
                single = wantSingle;
            }
            compressedSize += wantSingle ? 1 : 2;
        }
    }
    if (compressible && compressedSize < 2 * text.size()) {
        out.resize(compressedSize);
        std::uint8_t* p = out.data();
        *p++ = 0xFF;
        *p++ = 0xFE;
        bool single = true;
        for (char16_t c : text) {
            const bool wantSingle = c < 0x100;
            if (wantSingle != single) {
                *p++ = 0;
                single = wantSingle;
            }
            *p++ = static_cast<std::uint8_t>(c);
            if (!wantSingle) {
                *p++ = static_cast<std::uint8_t>(c >> 8);
            }
        }
        return;
    }
    out.resize(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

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

bool isLongValue(ColumnType type) {
    return type == ColumnType::Memo || type == ColumnType::Ole;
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

struct ColumnPlan {
    std::u16string name;
    ColumnType type = ColumnType::Text;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t size = 0;
    bool fixed = false;
    bool compress = false;
    bool autoNumber = false;
    bool nullable = true;
};

// The pages holding one long-value column's LVAL rows, and the usage map rows that list them.
struct LongValueColumn {
    std::size_t column = 0;
    std::uint32_t usedMap = 0;
    std::uint32_t freeMap = 0;
    std::vector<std::uint32_t> pages;
    std::vector<std::uint32_t> pagesWithRoom;
};

struct TablePlan {
    std::u16string name;
    bool system = false;
    std::vector<ColumnPlan> columns;
    std::vector<std::vector<Value>> ownRows; // system tables
    const std::vector<std::vector<Value>>* rows = nullptr;
    std::uint16_t varCount = 0;
    std::uint16_t fixedAreaSize = 0;
    std::vector<std::uint32_t> tdefPages;
    std::uint32_t usedMap = 0;
    std::uint32_t freeMap = 0;
    std::vector<LongValueColumn> longValues;
    std::vector<std::uint32_t> dataPages;
    std::vector<std::uint32_t> dataPagesWithRoom;
    std::uint32_t lastAutoNumber = 0;
    std::uint32_t rowCount = 0;

    std::uint32_t tdefPage() const { return tdefPages.front(); }
    std::string label() const { return "table " + named(name); }
};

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

ColumnSpec sysColumn(std::u16string name, ColumnType type) {
    ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    c.compressUnicode = false;
    return c;
}

// The system tables of a Jet-made blank database, with their columns as Jet defines them.
std::vector<TablePlan> systemTables() {
    using T = ColumnType;
    std::vector<TablePlan> tables;
    tables.push_back(planTable(
        u"MSysObjects",
        {sysColumn(u"Id", T::Long), sysColumn(u"ParentId", T::Long), sysColumn(u"Name", T::Text),
         sysColumn(u"Type", T::Integer), sysColumn(u"DateCreate", T::DateTime),
         sysColumn(u"DateUpdate", T::DateTime), sysColumn(u"Owner", T::Binary),
         sysColumn(u"Flags", T::Long), sysColumn(u"Database", T::Memo),
         sysColumn(u"Connect", T::Memo), sysColumn(u"ForeignName", T::Text),
         sysColumn(u"RmtInfoShort", T::Binary), sysColumn(u"RmtInfoLong", T::Ole),
         sysColumn(u"Lv", T::Ole), sysColumn(u"LvProp", T::Ole), sysColumn(u"LvModule", T::Ole),
         sysColumn(u"LvExtra", T::Ole)},
        true));
    tables.push_back(planTable(u"MSysACEs",
                               {sysColumn(u"ObjectId", T::Long), sysColumn(u"SID", T::Binary),
                                sysColumn(u"ACM", T::Long), sysColumn(u"FInheritable", T::Boolean)},
                               true));
    tables.push_back(planTable(u"MSysQueries",
                               {sysColumn(u"ObjectId", T::Long), sysColumn(u"Attribute", T::Byte),
                                sysColumn(u"Order", T::Binary), sysColumn(u"Name1", T::Text),
                                sysColumn(u"Name2", T::Text), sysColumn(u"Expression", T::Memo),
                                sysColumn(u"Flag", T::Integer), sysColumn(u"LvExtra", T::Long)},
                               true));
    tables.push_back(planTable(u"MSysRelationships",
                               {sysColumn(u"szRelationship", T::Text), sysColumn(u"grbit", T::Long),
                                sysColumn(u"ccolumn", T::Long), sysColumn(u"icolumn", T::Long),
                                sysColumn(u"szObject", T::Text), sysColumn(u"szColumn", T::Text),
                                sysColumn(u"szReferencedObject", T::Text),
                                sysColumn(u"szReferencedColumn", T::Text)},
                               true));
    return tables;
}

// One usage map row: inline when the pages fit one 512-page window, else referencing map
// pages, which are appended to the file here.
void encodeUsageMap(PageBuilder& file, const std::vector<std::uint32_t>& pages, Bytes& out) {
    out.assign(kMapRow, 0);
    if (pages.empty()) {
        return;
    }
    const auto [lowest, highest] = std::minmax_element(pages.begin(), pages.end());
    const std::uint32_t start = *highest < kInlineMapPages ? 0 : *lowest;
    if (*highest - start < kInlineMapPages) {
        put32(out.data() + 1, start);
        for (std::uint32_t p : pages) {
            const std::uint32_t bit = p - start;
            out[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        return;
    }
    out[0] = 1;
    std::uint32_t mapPages[kReferenceSlots] = {};
    for (std::uint32_t p : pages) {
        const std::size_t slot = p / kMapPageSpan;
        if (slot >= kReferenceSlots) {
            throw Error("a usage map cannot list page " + std::to_string(p));
        }
        if (mapPages[slot] == 0) {
            mapPages[slot] = file.addPage();
            file.put8(mapPages[slot], 0, 0x05);
            file.put8(mapPages[slot], 1, 0x01);
        }
        const std::size_t bit = p % kMapPageSpan;
        Page map = file.page(mapPages[slot]);
        map[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    for (std::size_t slot = 0; slot < kReferenceSlots; ++slot) {
        put32(out.data() + 1 + 4 * slot, mapPages[slot]);
    }
}

double nowAsDate() {
    using namespace std::chrono;
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // 1970-01-01 is day 25569 of the Jet calendar.
    return 25569.0 + seconds / 86400.0;
}

// Builds one file from the tables of a Writer.
class FileBuilder {
public:
    FileBuilder(const std::vector<TableSpec>& tables, double created)
        : m_specs(tables), m_created(created) {}

    std::vector<std::uint8_t> build();

private:
    void planPages();
    void fillCatalogue();
    void writeRows(TablePlan& table);
    void encodeRow(TablePlan& table, const std::vector<Value>& values, std::size_t rowIndex,
                   std::vector<RowPlacer>& longValuePlacers);
    void encodeValue(TablePlan& table, const ColumnPlan& column, const Value& value,
                     std::size_t rowIndex);
    void storeLongValue(RowPlacer& placer, const Bytes& data, Bytes& field);
    Bytes encodeTdef(const TablePlan& table) const;
    void writeTdef(const TablePlan& table);
    void writeUsageMaps();
    void writeHeader();
    void writeGlobalMap();
    [[noreturn]] void fail(const TablePlan& table, std::size_t row, const ColumnPlan& column,
                           const std::string& what) const;

    const std::vector<TableSpec>& m_specs;
    double m_created;
    PageBuilder m_file;
    std::vector<TablePlan> m_tables; // the system tables first
    std::vector<std::uint32_t> m_mapPages;
    std::uint32_t m_mapRows = 0;

    // Scratch of the row being encoded, kept between rows so that rows allocate nothing.
    Bytes m_row;
    Bytes m_mask;
    std::vector<Bytes> m_var;
    std::vector<char> m_varNull;
    std::vector<char> m_inline;
    Bytes m_scratch;
    Bytes m_field;
};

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
void FileBuilder::planPages() {
    m_file.addPage();
    m_file.addPage();
    for (TablePlan& t : m_tables) {
        const std::size_t size = encodeTdef(t).size();
        const std::size_t pages =
            size <= kPageSize ? 1 : 1 + (size - kPageSize + kPageSize - 9) / (kPageSize - 8);
        for (std::size_t i = 0; i < pages; ++i) {
            t.tdefPages.push_back(m_file.addPage());
        }
        if (t.system && t.tdefPage() == 5) {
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
        return m_mapPages[index / kMapRowsPerPage] << 8 |
               static_cast<std::uint32_t>(index % kMapRowsPerPage);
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

void FileBuilder::fillCatalogue() {
    TablePlan& objects = m_tables[0];
    TablePlan& aces = m_tables[1];
    const Value created = DateTime{m_created};
    auto object = [&](std::int64_t id, std::int64_t parent, const std::u16string& name,
                      std::int64_t type, const Bytes& owner, std::int64_t flags) {
        std::vector<Value> row(objects.columns.size());
        row[0] = id;
        row[1] = parent;
        row[2] = name;
        row[3] = type;
        row[4] = created;
        row[5] = created;
        row[6] = owner;
        row[7] = flags;
        objects.ownRows.push_back(std::move(row));
    };
    object(kTablesContainer, kRootContainer, u"Tables", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kDatabasesContainer, kRootContainer, u"Databases", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kRelationshipsContainer, kRootContainer, u"Relationships", kObjectContainer, kSidEngine,
           kSystemObjectFlags);
    object(kDatabaseObject, kDatabasesContainer, u"MSysDb", kObjectDatabase, kSidAdmin,
           kSystemObjectFlags);
    for (const TablePlan& t : m_tables) {
        if (t.system) {
            object(t.tdefPage(), kTablesContainer, t.name, kObjectTable, kSidEngine,
                   kSystemObjectFlags);
        } else {
            object(t.tdefPage(), kTablesContainer, t.name, kObjectTable, kSidAdmin, 0);
        }
    }

    auto ace = [&](std::int64_t id, const Bytes& sid, std::int64_t rights, bool inheritable) {
        aces.ownRows.push_back({id, sid, rights, inheritable});
    };
    // What Jet grants on its own objects when it creates a database.
    const std::int64_t objectsId = m_tables[0].tdefPage();
    const std::int64_t acesId = m_tables[1].tdefPage();
    const std::int64_t queriesId = m_tables[2].tdefPage();
    const std::int64_t relationshipsId = m_tables[3].tdefPage();
    ace(objectsId, kSidAdmin, 0x60000, false);
    ace(acesId, kSidAdmin, 0x60000, false);
    ace(queriesId, kSidAdmin, 0x60000, false);
    ace(relationshipsId, kSidAdmin, 0xE0000, false);
    ace(kTablesContainer, kSidCreator, 0xF01FE, true);
    ace(kTablesContainer, kSidAdmin, 0x60001, false);
    ace(kRelationshipsContainer, kSidCreator, 0xF01FE, true);
    ace(kRelationshipsContainer, kSidAdmin, 0x60001, false);
    ace(kDatabasesContainer, kSidAdmin, 0x60000, false);
    ace(kDatabaseObject, kSidAdmin, 0x6000E, false);
    ace(kDatabaseObject, kSidAdmins, 0xE, false);
    ace(queriesId, kSidAdmins, 0x14, false);
    ace(relationshipsId, kSidAdmins, 0x14, false);
    ace(objectsId, kSidAdmins, 0x14, false);
    ace(kTablesContainer, kSidAdmins, 0xFFEFF, true);
    ace(kRelationshipsContainer, kSidAdmins, 0xFFFFF, true);
    // A new table: its owner and the administrators get what the Tables container passes on.
    for (const TablePlan& t : m_tables) {
        if (!t.system) {
            ace(t.tdefPage(), kSidAdmin, kTableRights, false);
            ace(t.tdefPage(), kSidAdmins, kTableRights, false);
        }
    }
    for (TablePlan& t : m_tables) {
        if (t.system) {
            t.rows = &t.ownRows;
        }
    }
}

void FileBuilder::writeRows(TablePlan& table) {
    RowPlacer placer(m_file, table.tdefPage(), false);
    std::vector<RowPlacer> longValuePlacers;
    longValuePlacers.reserve(table.longValues.size());
    for (std::size_t i = 0; i < table.longValues.size(); ++i) {
        longValuePlacers.emplace_back(m_file, 0, true);
    }
    m_var.resize(std::max<std::size_t>(m_var.size(), table.varCount));
    m_varNull.assign(table.varCount, 0);
    m_inline.assign(table.varCount, 0);
    const auto& rows = *table.rows;
    if (rows.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Error(table.label() + " has more rows than a table can hold");
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        encodeRow(table, rows[r], r, longValuePlacers);
        placer.add(m_row);
    }
    table.rowCount = static_cast<std::uint32_t>(rows.size());
    table.dataPages = placer.pages();
    table.dataPagesWithRoom = placer.pagesWithRoom();
    for (std::size_t i = 0; i < table.longValues.size(); ++i) {
        table.longValues[i].pages = longValuePlacers[i].pages();
        table.longValues[i].pagesWithRoom = longValuePlacers[i].pagesWithRoom();
    }
}

void FileBuilder::encodeValue(TablePlan& table, const ColumnPlan& c, const Value& v,
                              std::size_t rowIndex) {
    auto kind = [&](const char* expected) {
        fail(table, rowIndex, c,
             std::string("a ") + columnTypeName(c.type) + " value must be " + expected);
    };
    std::uint8_t* fixed = m_row.data() + 2 + c.fixedOffset;
    auto setPresent = [&] {
        m_mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
    };
    switch (c.type) {
    case ColumnType::Boolean:
        if (!std::holds_alternative<bool>(v)) {
            kind("true or false (a Yes/No column holds no null)");
        }
        if (std::get<bool>(v)) {
            setPresent();
        }
        return;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        if (!std::holds_alternative<std::int64_t>(v)) {
            kind("an integer");
        }
        const std::int64_t n = std::get<std::int64_t>(v);
        if (c.type == ColumnType::Byte) {
            if (n < 0 || n > 255) {
                fail(table, rowIndex, c, std::to_string(n) + " is outside 0..255");
            }
            fixed[0] = static_cast<std::uint8_t>(n);
        } else if (c.type == ColumnType::Integer) {
            if (n < -32768 || n > 32767) {
                fail(table, rowIndex, c, std::to_string(n) + " is outside -32768..32767");
            }
            putBits(fixed, static_cast<std::int16_t>(n));
        } else {
            if (n < std::numeric_limits<std::int32_t>::min() ||
                n > std::numeric_limits<std::int32_t>::max()) {
                fail(table, rowIndex, c, std::to_string(n) + " does not fit a Long");
            }
            putBits(fixed, static_cast<std::int32_t>(n));
        }
        setPresent();
        return;
    }
    case ColumnType::Currency:
        if (!std::holds_alternative<Currency>(v)) {
            kind("a Currency");
        }
        putBits(fixed, std::get<Currency>(v).scaled);
        setPresent();
        return;
    case ColumnType::Single:
    case ColumnType::Double: {
        if (!std::holds_alternative<double>(v)) {
            kind("a floating-point number");
        }
        const double d = std::get<double>(v);
        if (c.type == ColumnType::Single) {
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
                fail(table, rowIndex, c, "the value is too large for a Single");
            }
            putBits(fixed, static_cast<float>(d));
        } else {
            putBits(fixed, d);
        }
        setPresent();
        return;
    }
    case ColumnType::DateTime: {
        if (!std::holds_alternative<DateTime>(v)) {
            kind("a DateTime");
        }
        const double d = std::get<DateTime>(v).days;
        if (!(d >= kFirstDate && d < kEndOfDates)) {
            fail(table, rowIndex, c, "the date is outside the years 100 to 9999");
        }
        putBits(fixed, d);
        setPresent();
        return;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (!std::holds_alternative<std::u16string>(v)) {
            kind("text");
        }
        const std::u16string& s = std::get<std::u16string>(v);
        if (c.type == ColumnType::Text && 2 * s.size() > c.size) {
            fail(table, rowIndex, c,
                 "the text of " + std::to_string(s.size()) + " characters is longer than " +
                     std::to_string(c.size / 2));
        }
        encodeText(s, c.compress, m_var[c.varIndex]);
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        if (!std::holds_alternative<Bytes>(v)) {
            kind("bytes");
        }
        const Bytes& b = std::get<Bytes>(v);
        if (c.type == ColumnType::Binary && b.size() > c.size) {
            fail(table, rowIndex, c, "the value is longer than the column");
        }
        m_var[c.varIndex].assign(b.begin(), b.end());
        break;
    }
    default:
        fail(table, rowIndex, c, "the writer does not write this column type");
    }
    if (isLongValue(c.type) && m_var[c.varIndex].size() > kMaxLongValue) {
        fail(table, rowIndex, c, "the value is longer than 16 MB");
    }
    m_varNull[c.varIndex] = 0;
    setPresent();
}

void FileBuilder::storeLongValue(RowPlacer& placer, const Bytes& data, Bytes& field) {
    field.assign(kLongValueHeader, 0);
    const auto length = static_cast<std::uint32_t>(data.size());
    if (data.size() <= kLongValueRow) {
        const RowPlacer::Place place = placer.add(data);
        put32(field.data(), length | 0x40000000u);
        put32(field.data() + 4, place.pointer());
        return;
    }
    // A chain: each part leads with the pointer to the next, the last with 0.
    constexpr std::size_t part = kLongValueRow - 4;
    RowPlacer::Place previous;
    bool first = true;
    for (std::size_t at = 0; at < data.size(); at += part) {
        const std::size_t n = std::min(part, data.size() - at);
        m_scratch.assign(4, 0);
        m_scratch.insert(m_scratch.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + n));
        const RowPlacer::Place place = placer.add(m_scratch);
        if (first) {
            put32(field.data() + 4, place.pointer());
            first = false;
        } else {
            m_file.put32(previous.page, previous.offset, place.pointer());
        }
        previous = place;
    }
    put32(field.data(), length);
}

void FileBuilder::encodeRow(TablePlan& table, const std::vector<Value>& values,
                            std::size_t rowIndex, std::vector<RowPlacer>& longValuePlacers) {
    const std::size_t columnCount = table.columns.size();
    if (values.size() != columnCount) {
        throw Error(table.label() + ", row " + std::to_string(rowIndex + 1) + ": " +
                    std::to_string(values.size()) + " values for " + std::to_string(columnCount) +
                    " columns");
    }
    m_row.assign(2 + table.fixedAreaSize, 0);
    put16(m_row.data(), static_cast<std::uint16_t>(columnCount));
    m_mask.assign((columnCount + 7) / 8, 0);
    std::fill(m_varNull.begin(), m_varNull.end(), 1);
    for (std::size_t i = 0; i < columnCount; ++i) {
        const ColumnPlan& c = table.columns[i];
        const Value* v = &values[i];
        Value assigned;
        if (c.autoNumber) {
            if (isNull(*v)) {
                if (table.lastAutoNumber == std::numeric_limits<std::int32_t>::max()) {
                    fail(table, rowIndex, c, "the AutoNumber has run out of numbers");
                }
                assigned = static_cast<std::int64_t>(++table.lastAutoNumber);
                v = &assigned;
            } else if (std::holds_alternative<std::int64_t>(*v)) {
                const std::int64_t n = std::get<std::int64_t>(*v);
                if (n > static_cast<std::int64_t>(table.lastAutoNumber) &&
                    n <= std::numeric_limits<std::int32_t>::max()) {
                    table.lastAutoNumber = static_cast<std::uint32_t>(n);
                }
            }
        }
        if (isNull(*v)) {
            if (!c.nullable) {
                fail(table, rowIndex, c, "the column requires a value");
            }
            if (c.type == ColumnType::Boolean) {
                encodeValue(table, c, *v, rowIndex); // reports the missing value
            }
            continue;
        }
        encodeValue(table, c, *v, rowIndex);
    }

    // Long values stay inline when short, unless that makes the row too long for Jet; then
    // the longest inline ones move out to LVAL rows.
    const std::size_t trailer = table.varCount > 0 ? 4 + 2 * std::size_t{table.varCount} : 0;
    std::size_t size = m_row.size() + trailer + m_mask.size();
    for (const ColumnPlan& c : table.columns) {
        if (c.fixed || m_varNull[c.varIndex]) {
            continue;
        }
        const std::size_t n = m_var[c.varIndex].size();
        if (isLongValue(c.type)) {
            const bool fitsInline = n <= kInlineLongValue;
            m_inline[c.varIndex] = fitsInline;
            size += kLongValueHeader + (fitsInline ? n : 0);
        } else {
            size += n;
        }
    }
    while (size > kMaxDataRow) {
        const ColumnPlan* longest = nullptr;
        for (const ColumnPlan& c : table.columns) {
            if (isLongValue(c.type) && !m_varNull[c.varIndex] && m_inline[c.varIndex] &&
                (longest == nullptr ||
                 m_var[c.varIndex].size() > m_var[longest->varIndex].size())) {
                longest = &c;
            }
        }
        if (longest == nullptr || m_var[longest->varIndex].empty()) {
            throw Error(table.label() + ", row " + std::to_string(rowIndex + 1) + ": the row of " +
                        std::to_string(size) + " bytes is longer than the 4060 bytes Jet allows");
        }
        m_inline[longest->varIndex] = 0;
        size -= m_var[longest->varIndex].size();
    }
    for (std::size_t k = 0; k < table.longValues.size(); ++k) {
        const ColumnPlan& c = table.columns[table.longValues[k].column];
        if (m_varNull[c.varIndex]) {
            continue;
        }
        Bytes& data = m_var[c.varIndex];
        if (m_inline[c.varIndex]) {
            m_scratch.assign(kLongValueHeader, 0);
            put32(m_scratch.data(), static_cast<std::uint32_t>(data.size()) | 0x80000000u);
            m_scratch.insert(m_scratch.end(), data.begin(), data.end());
        } else {
            storeLongValue(longValuePlacers[k], data, m_field);
            m_scratch.swap(m_field);
        }
        data.swap(m_scratch);
    }

    if (table.varCount > 0) {
        // Offsets of the variable columns, in index order; a null takes no bytes.
        m_scratch.clear();
        for (std::uint16_t k = 0; k < table.varCount; ++k) {
            append16(m_scratch, static_cast<std::uint16_t>(m_row.size()));
            if (!m_varNull[k]) {
                m_row.insert(m_row.end(), m_var[k].begin(), m_var[k].end());
            }
        }
        append16(m_row, static_cast<std::uint16_t>(m_row.size())); // end of the data
        for (std::size_t k = table.varCount; k-- > 0;) {
            m_row.push_back(m_scratch[2 * k]);
            m_row.push_back(m_scratch[2 * k + 1]);
        }
        append16(m_row, table.varCount);
    }
    m_row.insert(m_row.end(), m_mask.begin(), m_mask.end());
}

Bytes FileBuilder::encodeTdef(const TablePlan& t) const {
    Bytes d(63, 0);
    d[0] = 0x02;
    d[1] = 0x01;
    put32(d.data() + 12, kTdefMagic);
    put32(d.data() + 16, t.rowCount);
    put32(d.data() + 20, t.lastAutoNumber);
    d[24] = 0x01;
    d[40] = t.system ? kTableSystem : kTableUser;
    const auto columnCount = static_cast<std::uint16_t>(t.columns.size());
    put16(d.data() + 41, columnCount);
    put16(d.data() + 43, t.varCount);
    put16(d.data() + 45, columnCount);
    put32(d.data() + 55, t.usedMap);
    put32(d.data() + 59, t.freeMap);
    for (const ColumnPlan& c : t.columns) {
        std::uint8_t block[25] = {};
        block[0] = static_cast<std::uint8_t>(c.type);
        put32(block + 1, kTdefMagic);
        put16(block + 5, c.number);
        put16(block + 7, c.fixed ? 0 : c.varIndex);
        put16(block + 9, c.number);
        put16(block + 11, kSortGeneral);
        std::uint8_t flags = kColumnUpdatable;
        if (c.fixed) {
            flags |= kColumnFixed;
        }
        if (c.autoNumber) {
            flags |= kColumnAutoNumber;
        }
        block[15] = flags;
        block[16] = c.compress ? kColumnCompressedUnicode : 0;
        put16(block + 21, c.fixed ? c.fixedOffset : 0);
        put16(block + 23, c.size);
        d.insert(d.end(), block, block + 25);
    }
    for (const ColumnPlan& c : t.columns) {
        append16(d, static_cast<std::uint16_t>(2 * c.name.size()));
        for (char16_t ch : c.name) {
            append16(d, static_cast<std::uint16_t>(ch));
        }
    }
    for (const LongValueColumn& lv : t.longValues) {
        append16(d, t.columns[lv.column].number);
        append32(d, lv.usedMap);
        append32(d, lv.freeMap);
    }
    append16(d, 0xFFFF);
    put32(d.data() + 8, static_cast<std::uint32_t>(d.size()));
    return d;
}

// A definition longer than a page continues on further pages, each with its own 8-byte
// header (type, free space, next page).
void FileBuilder::writeTdef(const TablePlan& t) {
    const Bytes d = encodeTdef(t);
    std::size_t at = 0;
    for (std::size_t i = 0; i < t.tdefPages.size(); ++i) {
        const std::uint32_t number = t.tdefPages[i];
        Page page = m_file.page(number);
        std::size_t used = 0;
        if (i == 0) {
            used = std::min(d.size(), kPageSize);
            std::memcpy(page.data(), d.data(), used);
            at = used;
        } else {
            const std::size_t n = std::min(d.size() - at, kPageSize - 8);
            std::memcpy(page.data() + 8, d.data() + at, n);
            at += n;
            used = 8 + n;
            page[0] = 0x02;
            page[1] = 0x01;
        }
        const std::size_t reserved = used + (i == 0 ? 8 : 0);
        const std::size_t free = reserved < kPageSize ? kPageSize - reserved : 0;
        put16(page.data() + 2, static_cast<std::uint16_t>(free));
        put32(page.data() + 4, i + 1 < t.tdefPages.size() ? t.tdefPages[i + 1] : 0);
    }
}

void FileBuilder::writeUsageMaps() {
    std::vector<std::pair<std::uint32_t, const std::vector<std::uint32_t>*>> maps;
    for (const TablePlan& t : m_tables) {
        maps.emplace_back(t.usedMap, &t.dataPages);
        maps.emplace_back(t.freeMap, &t.dataPagesWithRoom);
        for (const LongValueColumn& lv : t.longValues) {
            maps.emplace_back(lv.usedMap, &lv.pages);
            maps.emplace_back(lv.freeMap, &lv.pagesWithRoom);
        }
    }
    // The rows were numbered in page order, so placing them in that order fills each map
    // page's slots 0, 1, 2, ...
    std::size_t index = 0;
    Bytes row;
    for (std::uint32_t mapPage : m_mapPages) {
        m_file.put8(mapPage, 0, 0x01);
        m_file.put8(mapPage, 1, 0x01);
        std::size_t top = kPageSize;
        std::size_t slot = 0;
        for (; slot < kMapRowsPerPage && index < maps.size(); ++slot, ++index) {
            encodeUsageMap(m_file, *maps[index].second, row);
            top -= row.size();
            std::memcpy(m_file.page(mapPage).data() + top, row.data(), row.size());
            m_file.put16(mapPage, PageBuilder::kDataPageHeader + 2 * slot,
                         static_cast<std::uint16_t>(top));
        }
        m_file.put16(mapPage, 12, static_cast<std::uint16_t>(slot));
        m_file.put16(mapPage, 2,
                     static_cast<std::uint16_t>(top - PageBuilder::kDataPageHeader - 2 * slot));
    }
}

// Page 1 maps the pages of the file; a set bit marks a page past the end, free to allocate.
void FileBuilder::writeGlobalMap() {
    const std::uint32_t pages = m_file.pageCount();
    m_file.put8(1, 0, 0x01);
    m_file.put8(1, 1, 0x01);
    m_file.put32(1, 4, 1);
    Bytes map(kMapRow, 0);
    for (std::uint32_t p = pages; p < kInlineMapPages; ++p) {
        map[5 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    }
    const Bytes empty(kMapRow, 0);
    Page page = m_file.page(1);
    std::size_t top = kPageSize;
    std::size_t slot = 0;
    for (const Bytes* row : std::array<const Bytes*, 2>{&map, &empty}) {
        top -= row->size();
        std::memcpy(page.data() + top, row->data(), row->size());
        put16(page.data() + PageBuilder::kDataPageHeader + 2 * slot,
              static_cast<std::uint16_t>(top));
        ++slot;
    }
    put16(page.data() + 12, static_cast<std::uint16_t>(slot));
    put16(page.data() + 2,
          static_cast<std::uint16_t>(top - PageBuilder::kDataPageHeader - 2 * slot));
}

void FileBuilder::writeHeader() {
    Page p = m_file.page(0);
    const std::uint8_t start[] = {0x00, 0x01, 0x00, 0x00};
    std::memcpy(p.data(), start, 4);
    std::memcpy(p.data() + 4, "Standard Jet DB", 16);
    p[0x14] = 0x01; // Jet 4
    // The masked region as Jet writes it for a new database.
    const std::uint8_t fixedStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                       0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                       0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(p.data() + 0x18, fixedStart, sizeof fixedStart);
    put16(p.data() + 0x3C, kCodePage);
    put32(p.data() + 0x3E, 0); // no database key: pages are not masked
    // An empty password, stored masked with the whole days of the creation date.
    const auto days = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(m_created)));
    for (std::size_t i = 0; i < 40; i += 4) {
        put32(p.data() + 0x42 + i, days);
    }
    put16(p.data() + 0x6E, kSortGeneral);
    putBits(p.data() + 0x72, m_created);
    rc4Apply(std::span<const std::uint8_t>(kHeaderMaskKey, 4), p.subspan(0x18, 128));
    put32(p.data() + 0x98, 0x654);
    std::memcpy(p.data() + 0x9C, "4.0", 4);
    // A table Jet keeps at the end of the header page: 0x0101 and then 255 times 0x0100.
    put16(p.data() + 0xE00, 0x0101);
    for (std::size_t at = 0xE02; at < kPageSize; at += 2) {
        put16(p.data() + at, 0x0100);
    }
}

} // namespace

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
        switch (c.type) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
        case ColumnType::Memo:
        case ColumnType::Ole:
            break;
        case ColumnType::Text:
            if (c.textLength < 1 || c.textLength > 255) {
                throw Error(label + ": the Text column " + named(c.name) +
                            " must be 1 to 255 characters long");
            }
            break;
        default:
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
