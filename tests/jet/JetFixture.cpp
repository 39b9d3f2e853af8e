#include "JetFixture.h"

#include "jet/JetFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <system_error>

namespace jettest {

jet::ColumnSpec column(std::u16string name, jet::ColumnType type) {
    jet::ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    return c;
}

std::filesystem::path uniqueTemporaryPath(const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (;;) {
        const std::string name = "paperdesk-" + std::to_string(seed) + "-" +
                                 std::to_string(counter.fetch_add(1)) + suffix;
        std::filesystem::path candidate = folder / name;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) {
            return candidate;
        }
    }
}

std::filesystem::path writeTemporaryDatabase(const std::vector<jet::TableSpec>& tables) {
    jet::Writer writer;
    for (const jet::TableSpec& table : tables) {
        writer.addTable(table);
    }
    std::filesystem::path path = uniqueTemporaryPath(".mdb");
    writer.writeFile(path.string());
    return path;
}

std::size_t shareFirstLongValue(std::vector<std::uint8_t>& bytes) {
    using namespace jet::detail;
    constexpr const Layout& f = kJet4;
    const auto u32 = [&](std::size_t at) { return get32(bytes.data() + at); };
    const std::size_t pages = bytes.size() / f.pageSize;
    const auto page = [&](std::size_t p) { return bytes.data() + p * f.pageSize; };
    const auto isData = [&](std::size_t p) { return page(p)[f.pageKind] == kPageData; };
    const auto isLongValuePage = [&](std::size_t p) {
        return isData(p) && std::memcmp(page(p) + f.dataOwner, "LVAL", 4) == 0;
    };
    std::vector<std::uint32_t> longValueRows;
    for (std::size_t p = 1; p < pages; ++p) {
        if (isLongValuePage(p)) {
            const std::size_t count = get16(page(p) + f.dataRowCountAt);
            for (std::size_t r = 0; r < count; ++r) {
                longValueRows.push_back(
                    rowPointer(static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(r)));
            }
        }
    }
    std::sort(longValueRows.begin(), longValueRows.end());
    std::size_t headers = 0;
    std::size_t first = 0;
    for (std::size_t p = 1; p < pages; ++p) {
        if (!isData(p) || isLongValuePage(p)) {
            continue;
        }
        // A header: the length (its kind in the top bits: in a chain or in one row), the
        // pointer to the first long-value row, four bytes of 0. (A usage map's bits may look
        // like one of no length.)
        const std::size_t end = (p + 1) * f.pageSize;
        for (std::size_t at = p * f.pageSize + f.dataSlotTable(); at + kLongValueHeaderSize <= end;
             ++at) {
            const std::uint32_t kind = u32(at) & kLongValueKindMask;
            if ((kind != kLongValueChain && kind != kLongValueOneRow) ||
                (u32(at) & kLongValueLengthMask) == 0 || u32(at + 8) != 0 ||
                !std::binary_search(longValueRows.begin(), longValueRows.end(),
                                    u32(at + kLongValuePointerAt))) {
                continue;
            }
            if (headers++ == 0) {
                first = at;
            } else {
                std::memcpy(&bytes[at], &bytes[first], 8);
            }
            at += kLongValueHeaderSize - 1;
        }
    }
    return headers;
}

TemporaryDatabase::~TemporaryDatabase() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

} // namespace jettest
