#pragma once

#include "jet/JetFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jet {

// The pages of a Jet 4 file being written, held in memory and appended one at a time, plus
// the placing of rows on data pages. Pages are addressed by number, never by pointer, because
// appending a page may move the buffer.
class PageBuilder {
public:
    static constexpr std::size_t kPageSize = detail::kJet4.pageSize;
    // kind, free space, owner, row count
    static constexpr std::size_t kDataPageHeader = detail::kJet4.dataSlotTable();
    static constexpr std::size_t kMaxRowsPerPage = 255;
    // Jet 4 files stop at 2 GB.
    static constexpr std::uint32_t kMaxPages = 0x80000;

    PageBuilder();

    std::uint32_t pageCount() const {
        return static_cast<std::uint32_t>(m_bytes.size() / kPageSize);
    }
    // Appends a zeroed page and returns its number.
    std::uint32_t addPage();
    std::span<std::uint8_t> page(std::uint32_t number);
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

    void put8(std::uint32_t page, std::size_t offset, std::uint8_t v);
    void put16(std::uint32_t page, std::size_t offset, std::uint16_t v);
    void put32(std::uint32_t page, std::size_t offset, std::uint32_t v);

    // Marks the page as one of kind (detail::kPage...).
    void setKind(std::uint32_t page, std::uint8_t kind);
    // The row count of a data page whose rows reach down to top, and so its free space.
    void setRowCount(std::uint32_t page, std::size_t rows, std::size_t top);

private:
    std::vector<std::uint8_t> m_bytes;
};

// Places rows on a run of data pages (detail::kPageData) owned by one table, or on LVAL pages. Rows
// are packed downward from the end of a page; the slot table grows upward from kDataPageHeader.
class RowPlacer {
public:
    // owner is the table definition page, ignored for LVAL pages.
    RowPlacer(PageBuilder& pages, std::uint32_t owner, bool longValues);

    struct Place {
        std::uint32_t page = 0;
        std::uint8_t row = 0;
        std::size_t offset = 0; // where the row starts inside its page
        // The pointer form Jet uses for a row: page << 8 | row.
        std::uint32_t pointer() const { return page << 8 | row; }
    };

    // The largest row a page can take.
    static constexpr std::size_t kMaxRow =
        PageBuilder::kPageSize - PageBuilder::kDataPageHeader - 2;

    // Stores row, on the current page if it fits, else on a new page.
    Place add(std::span<const std::uint8_t> row);
    // Starts a new page even if the current one has room (a long value chain part fills one).
    void closePage() { m_current = kNone; }
    const std::vector<std::uint32_t>& pages() const { return m_pages; }
    // Pages that still have room for a small row: what the free-space map lists.
    std::vector<std::uint32_t> pagesWithRoom() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    PageBuilder& m_file;
    std::uint32_t m_owner;
    bool m_longValues;
    std::uint32_t m_current = kNone;
    std::size_t m_rows = 0;
    std::size_t m_top = 0; // start of the lowest row on the current page
    std::vector<std::uint32_t> m_pages;
};

} // namespace jet
