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
using jet::detail::get16;
using jet::detail::get32;

// The format's numbers, spelled out from the Jet 4 format notes rather than taken from the
// library, so that a wrong constant of the writer (which the reader shares) fails here.
namespace jet4 {
constexpr std::size_t kPage = 4096;
// Every page starts with its type.
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kDefinitionPage = 0x02;
constexpr std::uint8_t kMapPage = 0x05;
// Data pages: the owning definition page ("LVAL" on long-value pages), the row count, then
// the row offsets (their low 13 bits).
constexpr std::size_t kDataOwner = 4;
constexpr std::size_t kRowCount = 12;
constexpr std::size_t kRowOffsets = 14;
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
// Table definitions: the next page of a definition, and the 8 bytes a continuation page
// starts with; the column count; the two usage maps (page << 8 | row); the column blocks of
// 25 bytes (the type first), at 63 when there are no real indexes; names with a u16 length.
constexpr std::size_t kNextDefinitionPage = 4;
constexpr std::size_t kContinuationHeader = 8;
constexpr std::size_t kColumnCount = 45;
constexpr std::size_t kUsedMap = 55;
constexpr std::size_t kFreeMap = 59;
constexpr std::size_t kColumnBlocks = 63;
constexpr std::size_t kColumnBlockSize = 25;
constexpr std::size_t kNameLengthSize = 2;
// Usage map rows: type 0, a u32 first page and a bitmap from byte 5; type 1, u32 numbers of
// map pages from byte 1, each map page a bitmap from byte 4.
constexpr std::uint8_t kInlineMap = 0x00;
constexpr std::uint8_t kReferenceMap = 0x01;
constexpr std::size_t kInlineStart = 1;
constexpr std::size_t kInlineBitmap = 5;
constexpr std::size_t kReferencedPages = 1;
constexpr std::size_t kMapPageBitmap = 4;
constexpr std::size_t kMapPageSpan = (kPage - kMapPageBitmap) * 8; // 32,736 pages

constexpr std::uint32_t pointerPage(std::uint32_t pointer) {
    return pointer >> 8;
}
constexpr std::uint32_t pointerSlot(std::uint32_t pointer) {
    return pointer & 0xFF;
}
} // namespace jet4

using namespace jet4;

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
        const std::uint8_t* slots = p + kRowOffsets;
        EXPECT_LT(index, get16(p + kRowCount));
        const std::size_t start = get16(slots + 2 * index) & kRowOffsetMask;
        const std::size_t end =
            index == 0 ? kPage : get16(slots + 2 * (index - 1)) & kRowOffsetMask;
        return {p + start, p + end};
    }

    Pages usageMap(std::uint32_t pointer, Pages& mapPages) const {
        const std::vector<std::uint8_t> map = row(pointer);
        Pages result;
        EXPECT_EQ(map.size(), 69u);
        if (map[0] == kInlineMap) {
            const std::uint32_t start = get32(map.data() + kInlineStart);
            for (std::size_t bit = 0; bit < (map.size() - kInlineBitmap) * 8; ++bit) {
                if (map[kInlineBitmap + bit / 8] & (1u << (bit % 8))) {
                    result.insert(start + static_cast<std::uint32_t>(bit));
                }
            }
            return result;
        }
        EXPECT_EQ(map[0], kReferenceMap);
        for (std::size_t slot = 0; slot < (map.size() - kReferencedPages) / 4; ++slot) {
            const std::uint32_t number = get32(map.data() + kReferencedPages + 4 * slot);
            if (number == 0) {
                continue;
            }
            mapPages.insert(number);
            const std::uint8_t* p = page(number);
            EXPECT_EQ(p[0], kMapPage);
            for (std::size_t bit = 0; bit < kMapPageSpan; ++bit) {
                if (p[kMapPageBitmap + bit / 8] & (1u << (bit % 8))) {
                    result.insert(static_cast<std::uint32_t>(slot * kMapPageSpan + bit));
                }
            }
        }
        return result;
    }

    std::vector<std::uint8_t> definition(std::uint32_t first, Pages& tdefPages) const {
        std::vector<std::uint8_t> d(page(first), page(first) + kPage);
        tdefPages.insert(first);
        for (std::uint32_t next = get32(page(first) + kNextDefinitionPage); next != 0;
             next = get32(page(next) + kNextDefinitionPage)) {
            EXPECT_TRUE(tdefPages.insert(next).second) << "definition pages loop";
            d.insert(d.end(), page(next) + kContinuationHeader, page(next) + kPage);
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
            while (file.page(next)[0] != kDefinitionPage || tdefPages.count(next)) {
                ++next;
            }
            definitions.push_back(next++);
        }
        const std::uint32_t tdef = definitions[t];
        const std::vector<std::uint8_t> d = file.definition(tdef, tdefPages);
        const std::string who = "table at " + std::to_string(tdef);
        const std::uint16_t columns = get16(d.data() + kColumnCount);
        const std::uint32_t used = get32(d.data() + kUsedMap);
        const std::uint32_t free = get32(d.data() + kFreeMap);
        mapRowPages.insert(pointerPage(used));
        mapRowPages.insert(pointerPage(free));
        const Pages dataPages = file.usageMap(used, referencedMapPages);
        const Pages freePages = file.usageMap(free, referencedMapPages);
        for (std::uint32_t p : dataPages) {
            const std::uint8_t* page = file.page(p);
            EXPECT_EQ(page[0], kDataPage) << who << ", page " << p;
            EXPECT_EQ(get32(page + kDataOwner), tdef) << who << ", page " << p;
        }
        for (std::uint32_t p : freePages) {
            EXPECT_TRUE(dataPages.count(p)) << who << ": free page " << p << " is not its own";
        }
        claim(dataPages, who);

        // After the column blocks and names: each long-value column and its two maps.
        // (The writer writes no real indexes: the column blocks follow the header.)
        const std::size_t blocks = kColumnBlocks;
        std::size_t at = blocks + kColumnBlockSize * std::size_t{columns};
        for (std::uint16_t c = 0; c < columns; ++c) {
            at += kNameLengthSize + get16(d.data() + at);
        }
        std::size_t longValueColumns = 0;
        for (std::uint16_t k = 0; k < columns; ++k) {
            const auto type =
                static_cast<ColumnType>(d[blocks + kColumnBlockSize * std::size_t{k}]);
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
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.page(p)) + kDataOwner, 4),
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
    const Pages beyond = file.usageMap(std::uint32_t{1} << 8, ignored); // page 1, row 0
    for (std::uint32_t p = 0; p < 512; ++p) {
        EXPECT_EQ(beyond.count(p) == 1, p >= file.pages()) << "global map, page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WriterLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
