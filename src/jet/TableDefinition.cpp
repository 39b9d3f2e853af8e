// Table definitions: read into a table's columns and their places in a row, and written from
// a table's plan.

#include "jet/FileBuilder.h"
#include "jet/ReaderCore.h"

#include <algorithm>
#include <cstring>

namespace jet::detail {

namespace {

// 255 columns with names of 64 characters and 32 indexes take under 64 KB (16 pages); a
// definition over many more pages is damage, and is not copied page after page.
constexpr int kMaxDefinitionPages = 64;

} // namespace

std::shared_ptr<Table::Impl> loadTable(const std::shared_ptr<const DatabaseCore>& db,
                                       std::u16string name, std::uint32_t tdefPage) {
    const Layout& f = *db->layout;
    auto table = std::make_shared<Table::Impl>();
    table->db = db;
    table->name = std::move(name);
    table->tdefPage = tdefPage;
    const std::string where = "table definition on page " + num(tdefPage);
    auto damaged = [&](const std::string& why) -> void { fail("damaged " + where + ": " + why); };

    std::vector<std::uint8_t> def;
    std::vector<std::uint32_t> seen; // a few pages at most
    std::uint32_t next = tdefPage;
    bool first = true;
    int pages = 0;
    while (first || next != 0) {
        if (++pages > kMaxDefinitionPages) {
            damaged("it runs over more than " + num(kMaxDefinitionPages) + " pages");
        }
        if (next >= db->pageCount) {
            damaged("it continues on page " + num(next) + ", beyond the end of the file");
        }
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) {
            damaged("its pages loop back to page " + num(next));
        }
        seen.push_back(next);
        const std::uint8_t* pg = db->page(next, "a table definition");
        if (pg[f.pageKind] != kPageTableDefinition) {
            if (first) {
                fail("no table definition on page " + num(next) + " (page type " +
                     num(pg[f.pageKind]) + ")");
            }
            damaged("it continues on page " + num(next) + ", which is no table definition");
        }
        def.insert(def.end(), pg + (first ? 0 : f.tdefContinuationHeader), pg + f.pageSize);
        next = get32(pg + f.tdefNextPage);
        first = false;
    }

    const std::size_t size = def.size();
    if (size < f.tdefRealIndexStart) {
        damaged("too short");
    }
    const std::uint8_t* d = def.data();
    table->rowCount = get32(d + f.tdefRowCount);
    table->varColumnCount = get16(d + f.tdefVarColumnCount);
    const std::uint64_t columnCount = get16(d + f.tdefColumnCount);
    const std::uint64_t realIndexCount = get32(d + f.tdefRealIndexCount);
    const std::uint64_t columnsStart = f.tdefRealIndexStart + realIndexCount * f.realIndexEntrySize;
    const std::uint64_t namesStart = columnsStart + columnCount * f.columnBlockSize;
    if (namesStart > size) {
        damaged(num(columnCount) + " columns and " + num(realIndexCount) +
                " indexes do not fit its " + num(size) + " bytes");
    }

    std::vector<std::pair<Column, ColumnLayout>> cols;
    cols.reserve(columnCount);
    std::size_t namePos = namesStart;
    for (std::uint64_t i = 0; i < columnCount; ++i) {
        const std::uint8_t* b = d + columnsStart + i * f.columnBlockSize;
        Column c;
        ColumnLayout l;
        c.type = l.type = static_cast<ColumnType>(b[f.colType]);
        l.typeSize = static_cast<std::uint8_t>(fixedSize(l.type));
        c.number = l.number = get16(b + f.colNumber);
        l.varIndex = get16(b + f.colVarIndex);
        const std::uint8_t flags = b[f.colFlags];
        c.fixed = l.fixed = (flags & kColumnFixed) != 0;
        c.nullable = (flags & kColumnNullable) != 0;
        c.autoNumber = (flags & kColumnAutoNumber) != 0;
        c.compressedUnicode =
            f.colExtFlags != 0 && (b[f.colExtFlags] & kColumnCompressedUnicode) != 0;
        l.fixedOffset = get16(b + f.colFixedOffset);
        c.size = l.size = get16(b + f.colSize);
        if (c.type == ColumnType::Numeric) {
            c.precision = b[f.colPrecision];
            c.scale = l.scale = b[f.colScale];
            if (c.scale > 28) {
                damaged("column " + num(i) + " has a Decimal scale of " + num(c.scale));
            }
        }
        if (namePos + f.nameLengthSize > size) {
            damaged("the name of column " + num(i) + " lies past its end");
        }
        const std::size_t nameLength = f.nameLengthSize == 1 ? d[namePos] : get16(d + namePos);
        namePos += f.nameLengthSize;
        if (nameLength > size - namePos) {
            damaged("the name of column " + num(i) + " lies past its end");
        }
        db->appendText(d + namePos, nameLength, c.name);
        namePos += nameLength;
        cols.emplace_back(std::move(c), l);
    }
    // Rows place columns by number; list them that way too, as Access shows them.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const auto& a, const auto& b) { return a.first.number < b.first.number; });
    for (auto& [c, l] : cols) {
        table->columns.push_back(std::move(c));
        table->layout.push_back(l);
    }

    readUsageMap(*db, get32(d + f.tdefUsageMap), where, table->dataPages);
    return table;
}

Bytes FileBuilder::encodeTdef(const TablePlan& t) const {
    const Layout& f = kWritten;
    Bytes d(f.tdefRealIndexStart, 0); // no indexes: the columns follow the header
    d[f.pageKind] = kPageTableDefinition;
    d[kPageMarkOffset] = kPageMark;
    put32(d.data() + kTdefMagicAt, kTdefMagic);
    put32(d.data() + f.tdefRowCount, t.rowCount);
    put32(d.data() + f.tdefAutoNumber, t.lastAutoNumber);
    d[kTdefFlagAt] = 0x01;
    d[f.tdefTableType] = t.system ? kTableSystem : kTableUser;
    const auto columnCount = static_cast<std::uint16_t>(t.columns.size());
    put16(d.data() + f.tdefMaxColumnCount, columnCount);
    put16(d.data() + f.tdefVarColumnCount, t.varCount);
    put16(d.data() + f.tdefColumnCount, columnCount);
    put32(d.data() + f.tdefUsageMap, t.usedMap);
    put32(d.data() + f.tdefFreeMap, t.freeMap);
    for (const ColumnPlan& c : t.columns) {
        std::uint8_t block[f.columnBlockSize] = {};
        block[f.colType] = static_cast<std::uint8_t>(c.type);
        put32(block + kColumnMagicAt, kTdefMagic);
        put16(block + f.colNumber, c.number);
        put16(block + f.colVarIndex, c.fixed ? 0 : c.varIndex);
        put16(block + f.colIndex, c.number);
        put16(block + f.colSortOrder, kSortGeneral);
        std::uint8_t flags = kColumnNullable;
        if (c.fixed) {
            flags |= kColumnFixed;
        }
        if (c.autoNumber) {
            flags |= kColumnAutoNumber;
        }
        block[f.colFlags] = flags;
        block[f.colExtFlags] = c.compress ? kColumnCompressedUnicode : 0;
        put16(block + f.colFixedOffset, c.fixed ? c.fixedOffset : 0);
        put16(block + f.colSize, c.size);
        d.insert(d.end(), block, block + f.columnBlockSize);
    }
    for (const ColumnPlan& c : t.columns) {
        append16(d, static_cast<std::uint16_t>(2 * c.name.size()));
        for (char16_t ch : c.name) {
            append16(d, static_cast<std::uint16_t>(ch));
        }
    }
    // Each long-value column's usage maps, then the end of the list.
    for (const LongValueColumn& lv : t.longValues) {
        append16(d, t.columns[lv.column].number);
        append32(d, lv.usedMap);
        append32(d, lv.freeMap);
    }
    append16(d, 0xFFFF);
    put32(d.data() + f.tdefLength, static_cast<std::uint32_t>(d.size()));
    return d;
}

std::size_t FileBuilder::tdefPageCount(std::size_t size) {
    const std::size_t more = kPageSize - kWritten.tdefContinuationHeader;
    return size <= kPageSize ? 1 : 1 + (size - kPageSize + more - 1) / more;
}

// A definition longer than a page continues on further pages, each with its own header (kind,
// free space, next page).
void FileBuilder::writeTdef(const TablePlan& t) {
    const Layout& f = kWritten;
    const Bytes d = encodeTdef(t);
    std::size_t at = 0;
    for (std::size_t i = 0; i < t.tdefPages.size(); ++i) {
        const std::uint32_t number = t.tdefPages[i];
        std::span<std::uint8_t> page = m_file.page(number);
        std::size_t used = 0;
        if (i == 0) {
            used = std::min(d.size(), kPageSize);
            std::memcpy(page.data(), d.data(), used);
            at = used;
        } else {
            const std::size_t n = std::min(d.size() - at, kPageSize - f.tdefContinuationHeader);
            std::memcpy(page.data() + f.tdefContinuationHeader, d.data() + at, n);
            at += n;
            used = f.tdefContinuationHeader + n;
            page[f.pageKind] = kPageTableDefinition;
            page[kPageMarkOffset] = kPageMark;
        }
        const std::size_t reserved = used + (i == 0 ? 8 : 0);
        const std::size_t free = reserved < kPageSize ? kPageSize - reserved : 0;
        put16(page.data() + f.pageFreeSpace, static_cast<std::uint16_t>(free));
        put32(page.data() + f.tdefNextPage, i + 1 < t.tdefPages.size() ? t.tdefPages[i + 1] : 0);
    }
}

} // namespace jet::detail
