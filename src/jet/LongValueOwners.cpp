#include "jet/LongValueOwners.h"

#include <algorithm>

namespace jet::detail {

namespace {

// Makes the array at slot once, whichever thread comes first; the others take the one made.
template <typename T, typename Make>
T* installOnce(std::atomic<T*>& slot, Make make, void (*discard)(T*)) {
    T* current = slot.load(std::memory_order_acquire);
    if (current != nullptr) {
        return current;
    }
    T* made = make();
    if (slot.compare_exchange_strong(current, made, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
        return made;
    }
    discard(made);
    return current;
}

} // namespace

LongValueOwners::~LongValueOwners() {
    std::atomic<PageOwners*>* pages = m_pages.load(std::memory_order_acquire);
    if (pages == nullptr) {
        return;
    }
    for (std::uint32_t p = 0; p < m_pageCount; ++p) {
        delete[] pages[p].load(std::memory_order_acquire);
    }
    delete[] pages;
}

LongValueOwners::PageOwners* LongValueOwners::pageOwners(std::uint32_t page,
                                                         std::uint32_t rowCount) const {
    std::atomic<PageOwners*>* pages = installOnce<std::atomic<PageOwners*>>(
        m_pages,
        [this] {
            auto* made = new std::atomic<PageOwners*>[m_pageCount];
            for (std::uint32_t p = 0; p < m_pageCount; ++p) {
                made[p].store(nullptr, std::memory_order_relaxed);
            }
            return made;
        },
        [](std::atomic<PageOwners*>* made) { delete[] made; });
    return installOnce<PageOwners>(
        pages[page],
        [rowCount] {
            auto* made = new PageOwners[rowCount + 1u];
            made[0].store(rowCount, std::memory_order_relaxed);
            for (std::uint32_t r = 1; r <= rowCount; ++r) {
                made[r].store(0, std::memory_order_relaxed);
            }
            return made;
        },
        [](PageOwners* made) { delete[] made; });
}

bool LongValueOwners::claim(std::uint32_t page, std::uint32_t row, std::uint32_t rowCount,
                            std::uint64_t value) const {
    if (page >= m_pageCount) {
        return false;
    }
    // A pointer names rows below 256 only, whatever row count a damaged page gives.
    PageOwners* owners = pageOwners(page, std::min<std::uint32_t>(rowCount, 256));
    // The row count is that of the page when it was first claimed; a row past it means the
    // page has changed since, and its rows cannot be told apart.
    if (row >= owners[0].load(std::memory_order_relaxed)) {
        return false;
    }
    std::uint64_t expected = 0;
    return owners[row + 1].compare_exchange_strong(expected, value, std::memory_order_relaxed) ||
           expected == value;
}

} // namespace jet::detail
