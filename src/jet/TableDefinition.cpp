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
    const Layout& layout = *db->layout;
    auto table = std::make_shared<Table::Impl>();
    table->db = db;
    table->name = std::move(name);
    table->tdefPage = tdefPage;
    const std::string where = "table definition on page " + numberText(tdefPage);
    auto damaged = [&](const std::string& why) -> void { fail("damaged " + where + ": " + why); };

    std::vector<std::uint8_t> def;
    std::vector<std::uint32_t> seen; // a few pages at most
    std::uint32_t next = tdefPage;
    bool first = true;
    int pages = 0;
    while (first || next != 0) {
        if (++pages > kMaxDefinitionPages) {
            damaged("it runs over more than " + numberText(kMaxDefinitionPages) + " pages");
        }
        if (next >= db->pageCount) {
            damaged("it continues on page " + numberText(next) + ", beyond the end of the file");
        }
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) {
            damaged("its pages loop back to page " + numberText(next));
        }
        seen.push_back(next);
        const std::uint8_t* pg = db->page(next, "a table definition");
        if (pg[layout.pageKind] != kPageTableDefinition) {
            if (first) {
                fail("no table definition on page " + numberText(next) + " (page type " +
                     numberText(pg[layout.pageKind]) + ")");
            }
            damaged("it continues on page " + numberText(next) + ", which is no table definition");
        }
        def.insert(def.end(), pg + (first ? 0 : layout.tdefContinuationHeader),
                   pg + layout.pageSize);
        next = get32(pg + layout.tdefNextPage);
        first = false;
    }

    const std::size_t size = def.size();
    if (size < layout.tdefRealIndexStart) {
        damaged("too short");
    }
    const std::uint8_t* d = def.data();
    table->rowCount = get32(d + layout.tdefRowCountAt);
    table->varColumnCount = get16(d + layout.tdefVarColumnCount);
    const std::uint64_t columnCount = get16(d + layout.tdefColumnCount);
    const std::uint64_t realIndexCount = get32(d + layout.tdefRealIndexCount);
    const std::uint64_t columnsStart =
        layout.tdefRealIndexStart + realIndexCount * layout.realIndexEntrySize;
    const std::uint64_t namesStart = columnsStart + columnCount * layout.columnBlockSize;
    if (namesStart > size) {
        damaged(numberText(columnCount) + " columns and " + numberText(realIndexCount) +
                " indexes do not fit its " + numberText(size) + " bytes");
    }

    std::vector<std::pair<Column, ColumnLayout>> cols;
    cols.reserve(columnCount);
    std::size_t namePos = namesStart;
    for (std::uint64_t i = 0; i < columnCount; ++i) {
        const std::uint8_t* b = d + columnsStart + i * layout.columnBlockSize;
        Column c;
        ColumnLayout l;
        c.type = l.type = static_cast<ColumnType>(b[layout.colType]);
        l.typeSize = static_cast<std::uint8_t>(fixedSize(l.type));
        c.number = l.number = get16(b + layout.colNumber);
        l.varIndex = get16(b + layout.colVarIndex);
        const std::uint8_t flags = b[layout.colFlags];
        c.fixed = l.fixed = (flags & kColumnFixed) != 0;
        c.nullable = (flags & kColumnNullable) != 0;
        c.autoNumber = (flags & kColumnAutoNumber) != 0;
        c.compressedUnicode =
            layout.colExtFlags != 0 && (b[layout.colExtFlags] & kColumnCompressedUnicode) != 0;
        l.fixedOffset = get16(b + layout.colFixedOffset);
        c.size = l.size = get16(b + layout.columnSizeAt);
        if (c.type == ColumnType::Numeric) {
            c.precision = b[layout.colPrecision];
            c.scale = l.scale = b[layout.colScale];
            if (c.scale > 28) {
                damaged("column " + numberText(i) + " has a Decimal scale of " +
                        numberText(c.scale));
            }
        }
        if (namePos + layout.nameLengthSize > size) {
            damaged("the name of column " + numberText(i) + " lies past its end");
        }
        const std::size_t nameLength = layout.nameLengthSize == 1 ? d[namePos] : get16(d + namePos);
        namePos += layout.nameLengthSize;
        if (nameLength > size - namePos) {
            damaged("the name of column " + numberText(i) + " lies past its end");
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

    readUsageMap(*db, get32(d + layout.tdefUsageMapAt), where, table->dataPages);
    return table;
}

Bytes FileBuilder::encodeTdef(const TablePlan& t) const {
    const Layout& layout = kWritten;
    Bytes d(layout.tdefRealIndexStart, 0); // no indexes: the columns follow the header
    d[layout.pageKind] = kPageTableDefinition;
    d[kPageMarkOffset] = kPageMark;
    put32(d.data() + kTdefMagicAt, kTdefMagic);
    put32(d.data() + layout.tdefRowCountAt, t.rowCount);
    put32(d.data() + layout.tdefAutoNumber, t.lastAutoNumber);
    d[kTdefFlagAt] = 0x01;
    d[layout.tdefTableType] = t.system ? kTableSystem : kTableUser;
    const auto columnCount = static_cast<std::uint16_t>(t.columns.size());
    put16(d.data() + layout.tdefMaxColumnCount, columnCount);
    put16(d.data() + layout.tdefVarColumnCount, t.varCount);
    put16(d.data() + layout.tdefColumnCount, columnCount);
    put32(d.data() + layout.tdefUsageMapAt, t.usedMap);
    put32(d.data() + layout.tdefFreeMapAt, t.freeMap);
    for (const ColumnPlan& c : t.columns) {
        std::uint8_t block[layout.columnBlockSize] = {};
        block[layout.colType] = static_cast<std::uint8_t>(c.type);
        put32(block + kColumnMagicAt, kTdefMagic);
        put16(block + layout.colNumber, c.number);
        put16(block + layout.colVarIndex, c.fixed ? 0 : c.varIndex);
        put16(block + layout.colIndex, c.number);
        put16(block + layout.colSortOrder, kSortGeneral);
        std::uint8_t flags = kColumnNullable;
        if (c.fixed) {
            flags |= kColumnFixed;
        }
        if (c.autoNumber) {
            flags |= kColumnAutoNumber;
        }
        block[layout.colFlags] = flags;
        block[layout.colExtFlags] = c.compress ? kColumnCompressedUnicode : 0;
        put16(block + layout.colFixedOffset, c.fixed ? c.fixedOffset : 0);
        put16(block + layout.columnSizeAt, c.size);
        d.insert(d.end(), block, block + layout.columnBlockSize);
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
    put32(d.data() + layout.tdefLengthAt, static_cast<std::uint32_t>(d.size()));
    return d;
}

std::size_t FileBuilder::tdefPageCount(std::size_t size) {
    const std::size_t more = kPageSize - kWritten.tdefContinuationHeader;
    return size <= kPageSize ? 1 : 1 + (size - kPageSize + more - 1) / more;
}

// A definition longer than a page continues on further pages, each with its own header (kind,
// free space, next page).
void FileBuilder::writeTdef(const TablePlan& t) {
    const Layout& layout = kWritten;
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
            const std::size_t n =
                std::min(d.size() - at, kPageSize - layout.tdefContinuationHeader);
            std::memcpy(page.data() + layout.tdefContinuationHeader, d.data() + at, n);
            at += n;
            used = layout.tdefContinuationHeader + n;
            page[layout.pageKind] = kPageTableDefinition;
            page[kPageMarkOffset] = kPageMark;
        }
        const std::size_t reserved = used + (i == 0 ? 8 : 0);
        const std::size_t free = reserved < kPageSize ? kPageSize - reserved : 0;
        put16(page.data() + layout.pageFreeSpace, static_cast<std::uint16_t>(free));
        put32(page.data() + layout.tdefNextPage,
              i + 1 < t.tdefPages.size() ? t.tdefPages[i + 1] : 0);
    }
}

} // namespace jet::detail
