#include "JetFixture.h"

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
    constexpr std::size_t kPage = 4096;
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v; // the test machines are little-endian, as the file is
    };
    const std::size_t pages = bytes.size() / kPage;
    const auto isData = [&](std::size_t p) { return bytes[p * kPage] == 0x01; };
    const auto isLongValuePage = [&](std::size_t p) {
        return isData(p) && std::memcmp(&bytes[p * kPage + 4], "LVAL", 4) == 0;
    };
    std::vector<std::uint32_t> longValueRows;
    for (std::size_t p = 1; p < pages; ++p) {
        if (isLongValuePage(p)) {
            const std::size_t count = bytes[p * kPage + 12] | bytes[p * kPage + 13] << 8;
            for (std::size_t r = 0; r < count; ++r) {
                longValueRows.push_back(static_cast<std::uint32_t>(p << 8 | r));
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
        for (std::size_t at = p * kPage + 14; at + 12 <= (p + 1) * kPage; ++at) {
            const std::uint32_t kind = u32(at) & 0xC0000000u;
            if ((kind != 0 && kind != 0x40000000u) || (u32(at) & 0x3FFFFFFFu) == 0 ||
                u32(at + 8) != 0 ||
                !std::binary_search(longValueRows.begin(), longValueRows.end(), u32(at + 4))) {
                continue;
            }
            if (headers++ == 0) {
                first = at;
            } else {
                std::memcpy(&bytes[at], &bytes[first], 8);
            }
            at += 11;
        }
    }
    return headers;
}

TemporaryDatabase::~TemporaryDatabase() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

} // namespace jettest
