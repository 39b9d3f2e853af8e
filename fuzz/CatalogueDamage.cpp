#include "CatalogueDamage.h"

#include "jet/JetFormat.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace damage {

namespace {

using namespace jet::detail;

constexpr const Layout& kLayout = kJet4;
constexpr std::size_t kPage = kLayout.pageSize;

// The bytes at at, checked to be in b.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return get32(&b.at(at + 3) - 3);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return get16(&b.at(at + 1) - 1);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    jet::detail::put32(&b.at(at + 3) - 3, v);
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    jet::detail::put16(&b.at(at + 1) - 1, v);
}

// Where the slot of row `slot` of page `page` is, and where that row starts.
std::size_t slotAt(std::size_t page, std::size_t slot) {
    return page * kPage + kLayout.dataSlotTable() + 2 * slot;
}
std::size_t rowStart(const std::vector<std::uint8_t>& b, std::size_t page, std::size_t slot) {
    return page * kPage + (u16(b, slotAt(page, slot)) & kSlotOffsetMask);
}
bool isDataPageOf(const std::vector<std::uint8_t>& b, std::size_t p, std::size_t definition) {
    return b[p * kPage + kLayout.pageKind] == kPageData &&
           u32(b, p * kPage + kLayout.dataOwner) == definition;
}

std::size_t pageCount(const std::vector<std::uint8_t>& b) {
    return b.size() / kPage;
}

[[noreturn]] void lacks(const char* what) {
    throw std::runtime_error(std::string("the catalogue has no ") + what);
}

// The page of the definition of table articles: a definition page holding the name
// "filename" as UCS-2.
std::size_t articlesDefinition(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t name[] = {'f', 0, 'i', 0, 'l', 0, 'e', 0,
                                        'n', 0, 'a', 0, 'm', 0, 'e', 0};
    for (std::size_t p = 1; p < pageCount(b); ++p) {
        const auto begin = b.begin() + static_cast<std::ptrdiff_t>(p * kPage);
        if (b[p * kPage + kLayout.pageKind] == kPageTableDefinition &&
            std::search(begin, begin + kPage, std::begin(name), std::end(name)) != begin + kPage) {
            return p;
        }
    }
    lacks("definition of table articles");
}

bool isLongValuePage(const std::vector<std::uint8_t>& b, std::size_t p) {
    return b[p * kPage + kLayout.pageKind] == kPageData &&
           std::memcmp(&b[p * kPage + kLayout.dataOwner], "LVAL", 4) == 0;
}

struct RowRef {
    std::size_t page;
    std::size_t row;
    std::uint32_t pointer() const {
        return rowPointer(static_cast<std::uint32_t>(page), static_cast<std::uint32_t>(row));
    }
};

// The rows of the long-value chain in chain order (the first is the one no row points to).
std::vector<RowRef> chain(const std::vector<std::uint8_t>& b) {
    std::vector<RowRef> rows;
    std::vector<std::uint32_t> next;
    for (std::size_t p = 1; p < pageCount(b); ++p) {
        if (!isLongValuePage(b, p)) {
            continue;
        }
        const std::size_t count = u16(b, p * kPage + kLayout.dataRowCountAt);
        for (std::size_t r = 0; r < count; ++r) {
            rows.push_back({p, r});
            next.push_back(u32(b, rowStart(b, p, r)));
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::find(next.begin(), next.end(), rows[i].pointer()) != next.end()) {
            continue;
        }
        std::vector<RowRef> ordered{rows[i]};
        std::size_t at = i;
        while (next[at] != 0 && ordered.size() <= rows.size()) {
            const auto it = std::find_if(rows.begin(), rows.end(),
                                         [&](const RowRef& r) { return r.pointer() == next[at]; });
            if (it == rows.end()) {
                break;
            }
            at = static_cast<std::size_t>(it - rows.begin());
            ordered.push_back(*it);
        }
        if (ordered.size() >= 2) {
            return ordered;
        }
    }
    lacks("long value held in a chain of pages");
}

// The first data page of table articles that holds rows.
std::size_t articlesDataPage(const std::vector<std::uint8_t>& b) {
    const std::size_t definition = articlesDefinition(b);
    for (std::size_t p = 1; p < pageCount(b); ++p) {
        if (isDataPageOf(b, p, definition) && u16(b, p * kPage + kLayout.dataRowCountAt) > 0) {
            return p;
        }
    }
    lacks("row in table articles");
}

} // namespace

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {Kind::TruncatedAtPage, "truncated-at-page"},
        {Kind::TruncatedMidPage, "truncated-mid-page"},
        {Kind::ZeroLength, "zero-length"},
        {Kind::NotJet, "not-jet"},
        {Kind::DamagedDefinition, "damaged-definition"},
        {Kind::DamagedRow, "damaged-row"},
        {Kind::LoopingChain, "looping-chain"},
        {Kind::UsagePastEnd, "usage-past-end"},
        {Kind::ValuePastEnd, "value-past-end"},
        {Kind::EmptyLongValue, "empty-long-value"},
    };
    return all;
}

std::vector<std::uint8_t> apply(Kind kind, std::vector<std::uint8_t> b) {
    switch (kind) {
    case Kind::TruncatedAtPage:
        if (pageCount(b) < 2) {
            lacks("second page");
        }
        b.resize((pageCount(b) - 1) * kPage);
        break;
    case Kind::TruncatedMidPage:
        if (pageCount(b) < 2) {
            lacks("second page");
        }
        b.resize((pageCount(b) - 1) * kPage + kPage / 2);
        break;
    case Kind::ZeroLength:
        b.clear();
        break;
    case Kind::NotJet: {
        const std::string text = "id,title,aut,pages,exdata,filename\n1,A paper,An author,4,1,p1\n";
        b.assign(text.begin(), text.end());
        break;
    }
    case Kind::DamagedDefinition: {
        const std::size_t at = articlesDefinition(b) * kPage;
        put16(b, at + kLayout.tdefColumnCount, 0x7FFF);
        put16(b, at + kLayout.tdefMaxColumnCount, 0x7FFF);
        break;
    }
    case Kind::DamagedRow: {
        const std::size_t page = articlesDataPage(b);
        // The second row (or the only one) starts past the end of its page.
        const std::size_t slot = u16(b, page * kPage + kLayout.dataRowCountAt) > 1 ? 1 : 0;
        put16(b, slotAt(page, slot), static_cast<std::uint16_t>(kPage + 100));
        break;
    }
    case Kind::LoopingChain: {
        // The row before the last leads back to the first, so the end is never reached.
        const auto rows = chain(b);
        const RowRef& turn = rows[rows.size() - 2];
        put32(b, rowStart(b, turn.page, turn.row), rows.front().pointer());
        break;
    }
    case Kind::UsagePastEnd: {
        const std::size_t at = articlesDefinition(b) * kPage;
        const std::uint32_t map = u32(b, at + kLayout.tdefUsageMapAt);
        put32(b, at + kLayout.tdefUsageMapAt,
              rowPointer(static_cast<std::uint32_t>(pageCount(b) + 1000), pointerSlot(map)));
        break;
    }
    case Kind::ValuePastEnd: {
        // The row's 12-byte header of the chained value holds the pointer to its first row.
        const std::uint32_t first = chain(b).front().pointer();
        const std::size_t definition = articlesDefinition(b);
        for (std::size_t p = 1; p < pageCount(b); ++p) {
            if (!isDataPageOf(b, p, definition)) {
                continue;
            }
            for (std::size_t i = p * kPage + kLayout.dataSlotTable(); i + 4 <= (p + 1) * kPage;
                 ++i) {
                if (u32(b, i) == first && b[i - 1] == 0x00) {
                    put32(b, i, rowPointer(static_cast<std::uint32_t>(pageCount(b) + 1000), 0));
                    return b;
                }
            }
        }
        lacks("row that points at its long value");
    }
    case Kind::EmptyLongValue: {
        // The end of a Jet 4 row: the variable offsets (the first last), their count, the null
        // mask. The authors are the second variable column: the third offset moved onto the
        // second leaves them no bytes, and the file name takes theirs.
        const std::size_t page = articlesDataPage(b);
        const std::size_t row = rowStart(b, page, 0);
        const std::size_t mask = (u16(b, row) + 7u) / 8u;
        const std::size_t limit = (page + 1) * kPage - mask; // row 0 ends the page
        if (u16(b, limit - 2) < 3) {
            lacks("first row with three variable columns");
        }
        put16(b, limit - 4 - 2 * 2, u16(b, limit - 4 - 2 * 1));
        break;
    }
    }
    return b;
}

} // namespace damage
