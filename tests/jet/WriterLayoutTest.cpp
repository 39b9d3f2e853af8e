// The page bookkeeping of written files, read straight from the bytes: every usage map lists
// exactly the pages of its table or long-value column, and every page has one owner.

#include "JetFixture.h"

#include "jet/JetFormat.h"
#include "jet/Writer.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using jet::ColumnType;
using jet::TableSpec;
using jet::Value;
using jettest::column;
using Pages = std::set<std::uint32_t>;
using namespace jet::detail;

constexpr const Layout& kLayout = kJet4;
constexpr std::size_t kPage = kLayout.pageSize;

struct File {
    const std::vector<std::uint8_t>& bytes;

    std::uint32_t pages() const { return static_cast<std::uint32_t>(bytes.size() / kPage); }
    const std::uint8_t* page(std::uint32_t n) const {
        EXPECT_LT(n, pages());
        return bytes.data() + std::size_t{n} * kPage;
    }
    // The bytes of the row the pointer designates.
    std::vector<std::uint8_t> row(std::uint32_t pointer) const {
        const std::uint8_t* p = page(pointerPage(pointer));
        const std::size_t index = pointerSlot(pointer);
        const std::uint8_t* slots = p + kLayout.dataSlotTable();
        EXPECT_LT(index, get16(p + kLayout.dataRowCount));
        const std::size_t start = get16(slots + 2 * index) & kSlotOffsetMask;
        const std::size_t end =
            index == 0 ? kPage : get16(slots + 2 * (index - 1)) & kSlotOffsetMask;
        return {p + start, p + end};
    }

    Pages usageMap(std::uint32_t pointer, Pages& mapPages) const {
        const std::vector<std::uint8_t> map = row(pointer);
        Pages result;
        EXPECT_EQ(map.size(), 69u);
        if (map[0] == kUsageMapInline) {
            const std::uint32_t start = get32(map.data() + kUsageMapStart);
            for (std::size_t bit = 0; bit < (map.size() - kUsageMapBitmap) * 8; ++bit) {
                if (map[kUsageMapBitmap + bit / 8] & (1u << (bit % 8))) {
                    result.insert(start + static_cast<std::uint32_t>(bit));
                }
            }
            return result;
        }
        EXPECT_EQ(map[0], kUsageMapReference);
        for (std::size_t slot = 0; slot < (map.size() - kUsageMapPages) / 4; ++slot) {
            const std::uint32_t number = get32(map.data() + kUsageMapPages + 4 * slot);
            if (number == 0) {
                continue;
            }
            mapPages.insert(number);
            const std::uint8_t* p = page(number);
            EXPECT_EQ(p[kLayout.pageKind], kPageUsageMap);
            constexpr std::size_t kSpan = (kPage - kMapPageBitmap) * 8;
            for (std::size_t bit = 0; bit < kSpan; ++bit) {
                if (p[kMapPageBitmap + bit / 8] & (1u << (bit % 8))) {
                    result.insert(static_cast<std::uint32_t>(slot * kSpan + bit));
                }
            }
        }
        return result;
    }

    std::vector<std::uint8_t> definition(std::uint32_t first, Pages& tdefPages) const {
        std::vector<std::uint8_t> d(page(first), page(first) + kPage);
        tdefPages.insert(first);
        for (std::uint32_t next = get32(page(first) + kLayout.tdefNextPage); next != 0;
             next = get32(page(next) + kLayout.tdefNextPage)) {
            EXPECT_TRUE(tdefPages.insert(next).second) << "definition pages loop";
            d.insert(d.end(), page(next) + kLayout.tdefContinuationHeader, page(next) + kPage);
        }
        return d;
    }
};

struct LayoutCase {
    const char* name;
    std::vector<TableSpec> tables;
};

// Failures name the case, not its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<LayoutCase> layoutCases() {
    TableSpec memos{u"memos",
                    {column(u"N", ColumnType::Long), column(u"A", ColumnType::Memo),
                     column(u"B", ColumnType::Memo)},
                    {}};
    for (int i = 0; i < 300; ++i) {
        memos.rows.push_back({std::int64_t{i}, std::u16string(std::size_t(i) * 37, u'a'),
                              std::u16string(std::size_t(i) * 11 % 5000, u'\u0628')});
    }
    TableSpec big{u"big", {column(u"Title", ColumnType::Text)}, {}};
    for (int i = 0; i < 9000; ++i) {
        big.rows.push_back({std::u16string(200, u'\u067E')});
    }
    TableSpec small{u"small", {column(u"N", ColumnType::Long)}, {{std::int64_t{1}}}};
    TableSpec empty{u"empty", {column(u"N", ColumnType::Long), column(u"M", ColumnType::Memo)}, {}};
    return {{"MemoColumnsWithTheirOwnLvalPages", {memos}},
            {"OverFiveHundredTwelvePagesThenSmallAndEmpty", {big, small, empty}}};
}

class WriterLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WriterLayout, EveryPageIsListedByTheOneMapOfItsOwner) {
    jet::Writer writer;
    for (const TableSpec& t : GetParam().tables) {
        writer.addTable(t);
    }
    const std::vector<std::uint8_t> bytes = writer.build();
    const File file{bytes};
    ASSERT_EQ(bytes.size() % kPage, 0u);

    std::map<std::uint32_t, std::string> owner; // page -> what lists it
    auto claim = [&](const Pages& pages, const std::string& who) {
        for (std::uint32_t p : pages) {
            const auto [it, fresh] = owner.emplace(p, who);
            EXPECT_TRUE(fresh) << "page " << p << " claimed by " << it->second << " and " << who;
        }
    };
    claim({0, 1}, "header and global map");

    // The tables: the system tables on pages 2 to 5, the user tables as the catalogue says.
    // The definition pages of user tables follow the system ones in the order added.
    std::vector<std::uint32_t> definitions{2, 3, 4, 5};
    Pages mapRowPages;
    Pages referencedMapPages;
    Pages tdefPages;
    std::uint32_t next = 6;
    for (std::size_t t = 0; t < 4 + GetParam().tables.size(); ++t) {
        if (t >= 4) {
            while (file.page(next)[kLayout.pageKind] != kPageTableDefinition ||
                   tdefPages.count(next)) {
                ++next;
            }
            definitions.push_back(next++);
        }
        const std::uint32_t tdef = definitions[t];
        const std::vector<std::uint8_t> d = file.definition(tdef, tdefPages);
        const std::string who = "table at " + std::to_string(tdef);
        const std::uint16_t columns = get16(d.data() + kLayout.tdefColumnCount);
        const std::uint32_t used = get32(d.data() + kLayout.tdefUsageMap);
        const std::uint32_t free = get32(d.data() + kLayout.tdefFreeMap);
        mapRowPages.insert(pointerPage(used));
        mapRowPages.insert(pointerPage(free));
        const Pages dataPages = file.usageMap(used, referencedMapPages);
        const Pages freePages = file.usageMap(free, referencedMapPages);
        for (std::uint32_t p : dataPages) {
            const std::uint8_t* page = file.page(p);
            EXPECT_EQ(page[kLayout.pageKind], kPageData) << who << ", page " << p;
            EXPECT_EQ(get32(page + kLayout.dataOwner), tdef) << who << ", page " << p;
        }
        for (std::uint32_t p : freePages) {
            EXPECT_TRUE(dataPages.count(p)) << who << ": free page " << p << " is not its own";
        }
        claim(dataPages, who);

        // After the column blocks and names: each long-value column and its two maps.
        // (The writer writes no real indexes: the column blocks follow the header.)
        const std::size_t blocks = kLayout.tdefRealIndexStart;
        std::size_t at = blocks + kLayout.columnBlockSize * std::size_t{columns};
        for (std::uint16_t c = 0; c < columns; ++c) {
            at += kLayout.nameLengthSize + get16(d.data() + at);
        }
        std::size_t longValueColumns = 0;
        for (std::uint16_t k = 0; k < columns; ++k) {
            const auto type = static_cast<ColumnType>(
                d[blocks + kLayout.columnBlockSize * std::size_t{k} + kLayout.colType]);
            longValueColumns += type == ColumnType::Memo || type == ColumnType::Ole;
        }
        for (std::size_t k = 0; k < longValueColumns; ++k) {
            const std::uint16_t number = get16(d.data() + at);
            EXPECT_LT(number, columns);
            const std::uint32_t lvUsed = get32(d.data() + at + 2);
            const std::uint32_t lvFree = get32(d.data() + at + 6);
            at += 10;
            mapRowPages.insert(pointerPage(lvUsed));
            mapRowPages.insert(pointerPage(lvFree));
            const Pages lval = file.usageMap(lvUsed, referencedMapPages);
            for (std::uint32_t p : lval) {
                EXPECT_EQ(
                    std::string(reinterpret_cast<const char*>(file.page(p)) + kLayout.dataOwner, 4),
                    "LVAL")
                    << who << ", column " << number << ", page " << p;
            }
            for (std::uint32_t p : file.usageMap(lvFree, referencedMapPages)) {
                EXPECT_TRUE(lval.count(p)) << who << ": free LVAL page " << p;
            }
            claim(lval, who + ", column " + std::to_string(number));
        }
        EXPECT_EQ(get16(d.data() + at), 0xFFFF) << who << ": the definition ends";
    }
    claim(tdefPages, "definitions");
    claim(mapRowPages, "usage map rows");
    claim(referencedMapPages, "map pages");
    EXPECT_EQ(owner.size(), file.pages()) << "pages no one lists";

    // The global map marks the pages past the end of the file, among the first 512.
    Pages ignored;
    const Pages beyond = file.usageMap(rowPointer(1, 0), ignored);
    for (std::uint32_t p = 0; p < 512; ++p) {
        EXPECT_EQ(beyond.count(p) == 1, p >= file.pages()) << "global map, page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WriterLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
