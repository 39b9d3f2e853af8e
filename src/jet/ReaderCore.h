#pragma once

// Internal to the reader: what the whole reader shares about one open file, and the checked
// access to its pages and rows that every part of it goes through.

#include "jet/CodePages.h"
#include "jet/Database.h"
#include "jet/Jet4Text.h"
#include "jet/JetFormat.h"
#include "jet/LongValueOwners.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jet::detail {

[[noreturn]] inline void fail(const std::string& message) {
    throw Error(message);
}

inline std::string numberText(std::uint64_t n) {
    return std::to_string(n);
}

// A row's place on its page.
struct RowSpan {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// How a column's value is found in a row, worked out once per table.
struct ColumnLayout : ColumnPlacement {
    std::uint8_t scale = 0;
    std::uint8_t typeSize = 0; // fixedSize(type), looked up once rather than for every value
};

inline constexpr const char* kUnreadable =
    "a page of the file could not be read, or the file was changed while it was open";

// Asks the processor for the cache line that holds p. In an instruction of its own: GCC drops
// __builtin_prefetch from a loop that does nothing else.
inline void prefetchLine([[maybe_unused]] const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__)
    __builtin_prefetch(p);
#endif
}

struct DatabaseCore {
    struct Entry {
        std::u16string name;
        std::uint32_t tdefPage = 0;
        bool system = false;
    };

    std::shared_ptr<const platform::FileBytes> source;
    const std::atomic<bool>* damage = nullptr; // the source's mark
    std::vector<std::uint8_t> decrypted;       // the pages unmasked, when the file masks them
    std::span<const std::uint8_t> bytes;
    const Layout* layout = nullptr;
    std::uint32_t pageCount = 0;
    std::uint16_t codePage = 1252;
    std::vector<Entry> tables;
    std::unique_ptr<LongValueOwners> longValueOwners;

    // Throws once the source is marked: what was read may hold zeros where the file's pages
    // could not be read, or pages of another file.
    void checkIntact() const {
        if (damage->load(std::memory_order_acquire)) {
            fail(kUnreadable);
        }
    }

    // What read() returns, once the source is seen unmarked after it. Whatever read() throws
    // gives way to the damage when the source is marked or the file has changed, since that is
    // the cause: a rewritten file reads as a damaged one.
    template <class Read> auto intact(Read&& read) const -> decltype(read()) {
        try {
            auto result = read();
            checkIntact();
            return result;
        } catch (...) {
            source->lookForChanges();
            checkIntact();
            throw;
        }
    }

    // The page, or an error naming what needed it.
    const std::uint8_t* page(std::uint32_t number, const char* what) const {
        if (number >= pageCount) {
            fail(std::string(what) + " refers to page " + numberText(number) +
                 ", beyond the end of the file (" + numberText(pageCount) + " pages)");
        }
        return bytes.data() + static_cast<std::size_t>(number) * layout->pageSize;
    }

    // The bytes of one slot of a data page, checked against the page and its slot table.
    RowSpan slot(const std::uint8_t* pg, std::uint32_t pageNumber, std::uint32_t index,
                 std::uint32_t slotCount) const {
        const std::size_t table = layout->dataSlotTable();
        const std::size_t start = get16(pg + table + 2 * index) & kSlotOffsetMask;
        const std::size_t end =
            index == 0 ? layout->pageSize : (get16(pg + table + 2 * (index - 1)) & kSlotOffsetMask);
        if (start < table + 2 * static_cast<std::size_t>(slotCount) || start > end ||
            end > layout->pageSize) {
            fail("damaged data page " + numberText(pageNumber) + ": row " + numberText(index) +
                 " lies outside the page");
        }
        return {pg + start, end - start};
    }

    // Asks the processor for the bytes of the row in slot index of a data page (index at least 1
    // and below its slot count) before they are read: rows are mostly read in slot order, and
    // the first read of each waited for memory. Offsets past the page (a damaged slot, refused
    // when its row is read) ask for nothing.
    void prefetchSlot([[maybe_unused]] const std::uint8_t* pg,
                      [[maybe_unused]] std::uint32_t index) const {
#if defined(__GNUC__)
        const std::size_t table = layout->dataSlotTable();
        const std::size_t start = get16(pg + table + 2 * index) & kSlotOffsetMask;
        const std::size_t end = std::min<std::size_t>(
            get16(pg + table + 2 * (index - 1)) & kSlotOffsetMask, layout->pageSize);
        for (std::size_t at = start & ~std::size_t{63}; at < end; at += 64) {
            prefetchLine(pg + at);
        }
#endif
    }

    // The flags of one slot of a data page (index below its slot count).
    std::uint16_t slotFlags(const std::uint8_t* pg, std::uint32_t index) const {
        return get16(pg + layout->dataSlotTable() + 2 * index);
    }

    // The slot count of a data page, checked against the page size.
    std::uint32_t slotCount(const std::uint8_t* pg, std::uint32_t pageNumber) const {
        const std::uint32_t n = get16(pg + layout->dataRowCountAt);
        if (layout->dataSlotTable() + 2 * static_cast<std::size_t>(n) > layout->pageSize) {
            fail("damaged data page " + numberText(pageNumber) + ": its row count " +
                 numberText(n) + " does not fit the page");
        }
        return n;
    }

    // True when the page is a data page of the table defined on page tdefPage.
    bool isDataPageOf(const std::uint8_t* pg, std::uint32_t tdefPage) const {
        return pg[layout->pageKind] == kPageData && get32(pg + layout->dataOwner) == tdefPage;
    }

    // The row a row pointer designates; rowCount, when given, gets the number of rows of its
    // page.
    RowSpan pointedRow(std::uint32_t pointer, const char* what,
                       std::uint32_t* rowCount = nullptr) const {
        const std::uint32_t pageNumber = pointerPage(pointer);
        const std::uint32_t index = pointerSlot(pointer);
        const std::uint8_t* pg = page(pageNumber, what);
        if (pg[layout->pageKind] != kPageData) {
            fail(std::string(what) + " refers to page " + numberText(pageNumber) +
                 ", which is not a data page");
        }
        const std::uint32_t n = slotCount(pg, pageNumber);
        if (index >= n) {
            fail(std::string(what) + " refers to row " + numberText(index) + " of page " +
                 numberText(pageNumber) + ", which has " + numberText(n) + " rows");
        }
        if (rowCount != nullptr) {
            *rowCount = n;
        }
        if (index + 1 < n) {
            prefetchSlot(pg, index + 1); // the next value's long-value row, as a rule
        }
        return slot(pg, pageNumber, index, n);
    }

    // Stored text (Jet 3: the code page; Jet 4: UTF-16LE, maybe compressed) appended to out.
    void appendText(const std::uint8_t* p, std::size_t n, std::u16string& out) const {
        if (layout->version == 3) {
            appendCodePageText(codePage, {p, n}, out);
            return;
        }
        const std::size_t base = out.size();
        out.resize(base + jet4TextBound(p, n));
        out.resize(base + decodeJet4Text(p, n, out.data() + base));
    }

    // The bytes of a long value (Memo, OLE) whose header is field: a span of the file when the
    // value lies in one piece, else collected into scratch. valueId names the value
    // (LongValueOwners::valueId): the long-value rows it reaches are its own.
    std::span<const std::uint8_t> longValue(std::span<const std::uint8_t> field,
                                            std::vector<std::uint8_t>& scratch,
                                            std::uint64_t valueId) const;

private:
    RowSpan longValueRow(std::uint32_t pointer, const char* what, std::uint64_t valueId) const;
};

// The pages a table's usage map lists, appended to pages; where names the table definition
// for the errors.
void readUsageMap(const DatabaseCore& db, std::uint32_t mapPointer, const std::string& where,
                  std::vector<std::uint32_t>& pages);

// The header page checked and the layout chosen; the pages unmasked when the file masks them.
void openPageFile(DatabaseCore& db);

} // namespace jet::detail

namespace jet {

struct Database::Impl : detail::DatabaseCore {};

struct Table::Impl {
    std::shared_ptr<const detail::DatabaseCore> db;
    std::u16string name;
    std::uint32_t tdefPage = 0;
    std::uint32_t rowCount = 0;
    std::uint16_t varColumnCount = 0;
    std::vector<Column> columns;
    std::vector<detail::ColumnLayout> layout;
    std::vector<std::uint32_t> dataPages;
};

namespace detail {
// Reads a table definition, which may continue over several pages.
std::shared_ptr<Table::Impl> loadTable(const std::shared_ptr<const DatabaseCore>& db,
                                       std::u16string name, std::uint32_t tdefPage);
} // namespace detail

} // namespace jet
