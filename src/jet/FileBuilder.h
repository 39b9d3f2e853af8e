#pragma once

// Internal to the writer: the plan of each table to be written and the builder that lays the
// tables out as the pages of one Jet 4 file.

#include "jet/JetFormat.h"
#include "jet/PageBuilder.h"
#include "jet/Writer.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace jet::detail {

inline constexpr const Layout& kWritten = kJet4;
inline constexpr std::size_t kPageSize = PageBuilder::kPageSize;
static_assert(kPageSize == kWritten.pageSize);

// Places in a Jet 4 definition whose meaning is not known, filled as Jet fills them.
inline constexpr std::uint32_t kTdefMagic = 0x0659;
inline constexpr std::size_t kTdefMagicAt = 12;
inline constexpr std::size_t kTdefFlagAt = 24;
inline constexpr std::size_t kColumnMagicAt = 1;
inline constexpr std::uint16_t kSortGeneral = 0x0409;
inline constexpr std::uint16_t kCodePage = 1252;

// Long values: at most this many bytes stay inside the row; one LVAL row holds up to
// kLongValueRow bytes; longer values become a chain of rows, each led by the next pointer.
inline constexpr std::size_t kInlineLongValue = 64;
inline constexpr std::size_t kLongValueRow = RowPlacer::kMaxRow - 4;
// The longest row Jet 4 takes ("Record is too large" past it), though a page has a little more
// room.
inline constexpr std::size_t kMaxDataRow = 4060;
inline constexpr std::uint32_t kMaxLongValue = 0xFFFFFF;

// Usage maps: an inline map row holds a start page and a bitmap of 512 pages; a referencing
// row holds the numbers of map pages, each a bitmap of 32,736 pages.
inline constexpr std::size_t kMapRow = 69;
inline constexpr std::size_t kInlineMapPages = (kMapRow - kUsageMapBitmap) * 8;
inline constexpr std::size_t kMapPageSpan = (kPageSize - kMapPageBitmap) * 8;
inline constexpr std::size_t kReferenceSlots = (kMapRow - kUsageMapPages) / 4;
inline constexpr std::size_t kMapRowsPerPage =
    (kPageSize - PageBuilder::kDataPageHeader) / (kMapRow + 2);

inline std::string named(std::u16string_view name) {
    return "'" + text::toUtf8(name) + "'";
}

inline bool isLongValue(ColumnType type) {
    return type == ColumnType::Memo || type == ColumnType::Ole;
}

struct ColumnPlan : ColumnPlacement {
    std::u16string name;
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

// Places the columns in rows: fixed ones in the fixed area, the others by variable index.
TablePlan planTable(const std::u16string& name, const std::vector<ColumnSpec>& columns,
                    bool system);

// The system tables of a Jet-made blank database, with their columns as Jet defines them.
std::vector<TablePlan> systemTables();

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
    void placeLongValues(TablePlan& table, std::size_t rowIndex,
                         std::vector<RowPlacer>& longValuePlacers);
    void storeLongValue(RowPlacer& placer, const Bytes& data, Bytes& field);
    Bytes encodeTdef(const TablePlan& table) const;
    // The pages a definition of size bytes takes.
    static std::size_t tdefPageCount(std::size_t size);
    void writeTdef(const TablePlan& table);
    void encodeUsageMap(const std::vector<std::uint32_t>& pages, Bytes& out);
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

} // namespace jet::detail
