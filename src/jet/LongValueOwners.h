#pragma once

// Internal to the reader: which value each long-value row of a file serves.

#include <atomic>
#include <cstdint>
#include <memory>

namespace jet::detail {

// Each long-value row (LVAL) holds part of one value. A damaged file may point many rows at
// the same chain of long-value rows, and a read would then yield the chain once per row, far
// more than the file holds: 2,000 rows on one 8 MB chain make 16 GB. So the first value read
// through a long-value row takes it, and another value reaching that row is damage. The table
// is shared by every cursor of a file, on whatever thread, without a lock: a page's owners are
// made the first time one of its rows is claimed, and a claim is one compare-and-swap.
class LongValueOwners {
public:
    explicit LongValueOwners(std::uint32_t pageCount) : m_pageCount(pageCount) {}
    ~LongValueOwners();
    LongValueOwners(const LongValueOwners&) = delete;
    LongValueOwners& operator=(const LongValueOwners&) = delete;

    // A value is named by the row that holds its field (the row's page and slot) and its column:
    // a number other than 0, the same each time that value is read.
    static std::uint64_t valueId(std::uint32_t page, std::uint32_t slot, std::uint16_t column) {
        return ((std::uint64_t{page} << 8 | (slot & 0xFF)) << 16 | column) + 1;
    }

    // Claims row `row` of page `page` (which has rowCount rows, row below it; page below the
    // page count) for the value `value`. True when the row serves that value now; false when
    // it serves another value already.
    bool claim(std::uint32_t page, std::uint32_t row, std::uint32_t rowCount,
               std::uint64_t value) const;

private:
    // The owners of one page's rows: the row count, then an owner a row (0: none yet).
    using PageOwners = std::atomic<std::uint64_t>;
    PageOwners* pageOwners(std::uint32_t page, std::uint32_t rowCount) const;

    std::uint32_t m_pageCount;
    mutable std::atomic<std::atomic<PageOwners*>*> m_pages{nullptr};
};

} // namespace jet::detail
