#include "jet/PageBuilder.h"

#include "jet/Types.h"

#include <cstring>
#include <string>

namespace jet {

PageBuilder::PageBuilder() {
    m_bytes.reserve(64 * kPageSize);
}

std::uint32_t PageBuilder::addPage() {
    const std::uint32_t number = pageCount();
    if (number >= kMaxPages) {
        throw Error("the database would exceed the 2 GB a Jet 4 file can hold");
    }
    m_bytes.resize(m_bytes.size() + kPageSize);
    return number;
}

std::span<std::uint8_t> PageBuilder::page(std::uint32_t number) {
    return std::span<std::uint8_t>(m_bytes).subspan(std::size_t{number} * kPageSize, kPageSize);
}

void PageBuilder::put8(std::uint32_t page, std::size_t offset, std::uint8_t v) {
    m_bytes[std::size_t{page} * kPageSize + offset] = v;
}

void PageBuilder::put16(std::uint32_t page, std::size_t offset, std::uint16_t v) {
    detail::put16(&m_bytes[std::size_t{page} * kPageSize + offset], v);
}

void PageBuilder::put32(std::uint32_t page, std::size_t offset, std::uint32_t v) {
    detail::put32(&m_bytes[std::size_t{page} * kPageSize + offset], v);
}

void PageBuilder::setKind(std::uint32_t page, std::uint8_t kind) {
    put8(page, detail::kJet4.pageKind, kind);
    put8(page, detail::kPageMarkOffset, detail::kPageMark);
}

void PageBuilder::setRowCount(std::uint32_t page, std::size_t rows, std::size_t top) {
    put16(page, detail::kJet4.dataRowCountAt, static_cast<std::uint16_t>(rows));
    put16(page, detail::kJet4.pageFreeSpace,
          static_cast<std::uint16_t>(top - kDataPageHeader - 2 * rows));
}

RowPlacer::RowPlacer(PageBuilder& pages, std::uint32_t owner, bool longValues)
    : m_file(pages), m_owner(owner), m_longValues(longValues) {}

RowPlacer::Place RowPlacer::add(std::span<const std::uint8_t> row) {
    if (row.size() > kMaxRow) {
        throw Error("a row of " + std::to_string(row.size()) + " bytes does not fit on a page");
    }
    const bool fits = m_current != kNone && m_rows < PageBuilder::kMaxRowsPerPage &&
                      m_top >= row.size() + PageBuilder::kDataPageHeader + 2 * (m_rows + 1);
    if (!fits) {
        m_current = m_file.addPage();
        m_file.setKind(m_current, detail::kPageData);
        if (m_longValues) {
            std::memcpy(m_file.page(m_current).data() + detail::kJet4.dataOwner, "LVAL", 4);
        } else {
            m_file.put32(m_current, detail::kJet4.dataOwner, m_owner);
        }
        m_rows = 0;
        m_top = PageBuilder::kPageSize;
        m_pages.push_back(m_current);
    }
    Place place;
    place.page = m_current;
    place.row = static_cast<std::uint8_t>(m_rows);
    place.offset = m_top - row.size();
    std::span<std::uint8_t> page = m_file.page(m_current);
    if (!row.empty()) {
        std::memcpy(page.data() + place.offset, row.data(), row.size());
    }
    m_file.put16(m_current, PageBuilder::kDataPageHeader + 2 * m_rows,
                 static_cast<std::uint16_t>(place.offset));
    m_top = place.offset;
    ++m_rows;
    m_file.setRowCount(m_current, m_rows, m_top);
    return place;
}

std::vector<std::uint32_t> RowPlacer::pagesWithRoom() const {
    // A page counts as having room when another short row (a few columns, a slot) still fits.
    constexpr std::size_t kRoom = 64;
    std::vector<std::uint32_t> result;
    for (std::uint32_t number : m_pages) {
        std::span<std::uint8_t> page = m_file.page(number);
        const std::size_t free = detail::get16(page.data() + detail::kJet4.pageFreeSpace);
        const std::size_t rows = detail::get16(page.data() + detail::kJet4.dataRowCountAt);
        if (free >= kRoom && rows < PageBuilder::kMaxRowsPerPage) {
            result.push_back(number);
        }
    }
    return result;
}

} // namespace jet
