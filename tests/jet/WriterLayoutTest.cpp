// The page bookkeeping of written files, read straight from the bytes: every usage map lists
// exactly the pages of its table or long-value column, and every page has one owner.

#include "JetFixture.h"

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

constexpr std::size_t kPage = 4096;

struct File {
    const std::vector<std::uint8_t>& bytes;

    std::uint32_t pages() const { return static_cast<std::uint32_t>(bytes.size() / kPage); }
    const std::uint8_t* page(std::uint32_t n) const {
        EXPECT_LT(n, pages());
        return bytes.data() + std::size_t{n} * kPage;
    }
    static std::uint16_t u16(const std::uint8_t* p) {
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    static std::uint32_t u32(const std::uint8_t* p) {
        return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
    }

    // The bytes of row (pointer & 0xFF) on page (pointer >> 8).
    std::vector<std::uint8_t> row(std::uint32_t pointer) const {
        const std::uint8_t* p = page(pointer >> 8);
        const std::size_t index = pointer & 0xFF;
        EXPECT_LT(index, u16(p + 12));
        const std::size_t start = u16(p + 14 + 2 * index) & 0x1FFF;
        const std::size_t end = index == 0 ? kPage : u16(p + 14 + 2 * (index - 1)) & 0x1FFF;
        return {p + start, p + end};
    }

    Pages usageMap(std::uint32_t pointer, Pages& mapPages) const {
        const std::vector<std::uint8_t> map = row(pointer);
        Pages result;
        EXPECT_EQ(map.size(), 69u);
        if (map[0] == 0) {
            const std::uint32_t start = u32(map.data() + 1);
            for (std::size_t bit = 0; bit < (map.size() - 5) * 8; ++bit) {
                if (map[5 + bit / 8] & (1u << (bit % 8))) {
                    result.insert(start + static_cast<std::uint32_t>(bit));
                }
            }
            return result;
        }
        EXPECT_EQ(map[0], 1);
        for (std::size_t slot = 0; slot < (map.size() - 1) / 4; ++slot) {
            const std::uint32_t number = u32(map.data() + 1 + 4 * slot);
            if (number == 0) {
                continue;
            }
            mapPages.insert(number);
            const std::uint8_t* p = page(number);
            EXPECT_EQ(p[0], 0x05);
            for (std::size_t bit = 0; bit < (kPage - 4) * 8; ++bit) {
                if (p[4 + bit / 8] & (1u << (bit % 8))) {
                    result.insert(static_cast<std::uint32_t>(slot * (kPage - 4) * 8 + bit));
                }
            }
        }
        return result;
    }

    std::vector<std::uint8_t> definition(std::uint32_t first, Pages& tdefPages) const {
        std::vector<std::uint8_t> d(page(first), page(first) + kPage);
        tdefPages.insert(first);
        for (std::uint32_t next = u32(page(first) + 4); next != 0; next = u32(page(next) + 4)) {
            EXPECT_TRUE(tdefPages.insert(next).second) << "definition pages loop";
            d.insert(d.end(), page(next) + 8, page(next) + kPage);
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
            while (file.page(next)[0] != 0x02 || tdefPages.count(next)) {
                ++next;
            }
            definitions.push_back(next++);
        }
        const std::uint32_t tdef = definitions[t];
        const std::vector<std::uint8_t> d = file.definition(tdef, tdefPages);
        const std::string who = "table at " + std::to_string(tdef);
        const std::uint16_t columns = File::u16(d.data() + 45);
        const std::uint32_t used = File::u32(d.data() + 55);
        const std::uint32_t free = File::u32(d.data() + 59);
        mapRowPages.insert(used >> 8);
        mapRowPages.insert(free >> 8);
        const Pages dataPages = file.usageMap(used, referencedMapPages);
        const Pages freePages = file.usageMap(free, referencedMapPages);
        for (std::uint32_t p : dataPages) {
            const std::uint8_t* page = file.page(p);
            EXPECT_EQ(page[0], 0x01) << who << ", page " << p;
            EXPECT_EQ(File::u32(page + 4), tdef) << who << ", page " << p;
        }
        for (std::uint32_t p : freePages) {
            EXPECT_TRUE(dataPages.count(p)) << who << ": free page " << p << " is not its own";
        }
        claim(dataPages, who);

        // After the column blocks and names: each long-value column and its two maps.
        std::size_t at = 63 + 25 * std::size_t{columns};
        for (std::uint16_t c = 0; c < columns; ++c) {
            at += 2 + File::u16(d.data() + at);
        }
        std::size_t longValueColumns = 0;
        for (std::uint16_t k = 0; k < columns; ++k) {
            const std::uint8_t type = d[63 + 25 * std::size_t{k}];
            longValueColumns += type == 0x0C || type == 0x0B;
        }
        for (std::size_t k = 0; k < longValueColumns; ++k) {
            const std::uint16_t number = File::u16(d.data() + at);
            EXPECT_LT(number, columns);
            const std::uint32_t lvUsed = File::u32(d.data() + at + 2);
            const std::uint32_t lvFree = File::u32(d.data() + at + 6);
            at += 10;
            mapRowPages.insert(lvUsed >> 8);
            mapRowPages.insert(lvFree >> 8);
            const Pages lval = file.usageMap(lvUsed, referencedMapPages);
            for (std::uint32_t p : lval) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.page(p)) + 4, 4), "LVAL")
                    << who << ", column " << number << ", page " << p;
            }
            for (std::uint32_t p : file.usageMap(lvFree, referencedMapPages)) {
                EXPECT_TRUE(lval.count(p)) << who << ": free LVAL page " << p;
            }
            claim(lval, who + ", column " + std::to_string(number));
        }
        EXPECT_EQ(File::u16(d.data() + at), 0xFFFF) << who << ": the definition ends";
    }
    claim(tdefPages, "definitions");
    claim(mapRowPages, "usage map rows");
    claim(referencedMapPages, "map pages");
    EXPECT_EQ(owner.size(), file.pages()) << "pages no one lists";

    // The global map marks the pages past the end of the file, among the first 512.
    Pages ignored;
    const Pages beyond = file.usageMap(1 << 8, ignored);
    for (std::uint32_t p = 0; p < 512; ++p) {
        EXPECT_EQ(beyond.count(p) == 1, p >= file.pages()) << "global map, page " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WriterLayout, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
