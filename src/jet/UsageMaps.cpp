// Usage maps: the rows that list the pages of a table (or of a long-value column), read into
// page numbers and written from them.

#include "jet/FileBuilder.h"
#include "jet/ReaderCore.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace jet::detail {

void readUsageMap(const DatabaseCore& db, std::uint32_t mapPointer, const std::string& where,
                  std::vector<std::uint32_t>& pages) {
    const Layout& layout = *db.layout;
    auto damaged = [&](const std::string& why) -> void { fail("damaged " + where + ": " + why); };
    const RowSpan map = db.pointedRow(mapPointer, ("the usage map of the " + where).c_str());
    auto addPage = [&](std::uint64_t p) {
        if (p >= db.pageCount) {
            fail("the usage map of the " + where + " lists page " + numberText(p) +
                 ", beyond the end of the file");
        }
        pages.push_back(static_cast<std::uint32_t>(p));
    };
    auto addBits = [&](const std::uint8_t* bits, std::size_t n, std::uint64_t base) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bits[i] == 0) {
                continue;
            }
            for (int bit = 0; bit < 8; ++bit) {
                if (bits[i] & (1u << bit)) {
                    addPage(base + i * 8 + static_cast<unsigned>(bit));
                }
            }
        }
    };
    if (map.size == 0) {
        return;
    }
    if (map.data[0] == kUsageMapInline) {
        if (map.size < kUsageMapBitmap) {
            damaged("its usage map is too short");
        }
        addBits(map.data + kUsageMapBitmap, map.size - kUsageMapBitmap,
                get32(map.data + kUsageMapStart));
    } else if (map.data[0] == kUsageMapReference) {
        const std::uint64_t perPage = (layout.pageSize - kMapPageBitmap) * 8ull;
        for (std::size_t j = 0; kUsageMapPages + 4 * j + 4 <= map.size; ++j) {
            const std::uint32_t mp = get32(map.data + kUsageMapPages + 4 * j);
            if (mp == 0) {
                continue;
            }
            const std::uint8_t* pg = db.page(mp, "a usage map");
            if (pg[layout.pageKind] != kPageUsageMap) {
                damaged("its usage map refers to page " + numberText(mp) +
                        ", which is no usage map page");
            }
            addBits(pg + kMapPageBitmap, layout.pageSize - kMapPageBitmap, j * perPage);
        }
    } else {
        damaged("its usage map has the unknown type " + numberText(map.data[0]));
    }
}

// One usage map row: inline when the pages fit one 512-page window, else referencing map
// pages, which are appended to the file here.
void FileBuilder::encodeUsageMap(const std::vector<std::uint32_t>& pages, Bytes& out) {
    out.assign(kMapRow, 0);
    if (pages.empty()) {
        return;
    }
    const auto [lowest, highest] = std::minmax_element(pages.begin(), pages.end());
    const std::uint32_t start = *highest < kInlineMapPages ? 0 : *lowest;
    if (*highest - start < kInlineMapPages) {
        out[0] = kUsageMapInline;
        put32(out.data() + kUsageMapStart, start);
        for (std::uint32_t p : pages) {
            const std::uint32_t bit = p - start;
            out[kUsageMapBitmap + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        return;
    }
    out[0] = kUsageMapReference;
    std::uint32_t mapPages[kReferenceSlots] = {};
    for (std::uint32_t p : pages) {
        const std::size_t slot = p / kMapPageSpan;
        if (slot >= kReferenceSlots) {
            throw Error("a usage map cannot list page " + std::to_string(p));
        }
        if (mapPages[slot] == 0) {
            mapPages[slot] = m_file.addPage();
            m_file.setKind(mapPages[slot], kPageUsageMap);
        }
        const std::size_t bit = p % kMapPageSpan;
        std::span<std::uint8_t> map = m_file.page(mapPages[slot]);
        map[kMapPageBitmap + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    for (std::size_t slot = 0; slot < kReferenceSlots; ++slot) {
        put32(out.data() + kUsageMapPages + 4 * slot, mapPages[slot]);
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
        m_file.setKind(mapPage, kPageData);
        std::size_t top = kPageSize;
        std::size_t slot = 0;
        for (; slot < kMapRowsPerPage && index < maps.size(); ++slot, ++index) {
            encodeUsageMap(*maps[index].second, row);
            top -= row.size();
            std::memcpy(m_file.page(mapPage).data() + top, row.data(), row.size());
            m_file.put16(mapPage, PageBuilder::kDataPageHeader + 2 * slot,
                         static_cast<std::uint16_t>(top));
        }
        m_file.setRowCount(mapPage, slot, top);
    }
}

// Page 1 maps the pages of the file; a set bit marks a page past the end, free to allocate.
void FileBuilder::writeGlobalMap() {
    constexpr std::uint32_t kGlobalMap = 1;
    const std::uint32_t pages = m_file.pageCount();
    m_file.setKind(kGlobalMap, kPageData);
    m_file.put32(kGlobalMap, kWritten.dataOwner, 1);
    Bytes map(kMapRow, 0);
    for (std::uint32_t p = pages; p < kInlineMapPages; ++p) {
        map[kUsageMapBitmap + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    }
    const Bytes empty(kMapRow, 0);
    std::size_t top = kPageSize;
    std::size_t slot = 0;
    for (const Bytes* row : std::array<const Bytes*, 2>{&map, &empty}) {
        top -= row->size();
        std::memcpy(m_file.page(kGlobalMap).data() + top, row->data(), row->size());
        m_file.put16(kGlobalMap, PageBuilder::kDataPageHeader + 2 * slot,
                     static_cast<std::uint16_t>(top));
        ++slot;
    }
    m_file.setRowCount(kGlobalMap, slot, top);
}

} // namespace jet::detail
