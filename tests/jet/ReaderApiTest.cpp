// What the reader's callers rely on: finding tables and columns, the kinds of values, null
// against empty, and the paths of the format (code pages, masked pages, large usage maps).

#include "Absent.h"
#include "ReaderTestSupport.h"

#include "jet/CodePages.h"
#include "jet/JetFormat.h"
#include "jet/Rc4.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace jet::detail;

class ReaderApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_file = readertest::minimalFile(7); }
    void SetUp() override {
        if (s_file.empty()) {
            PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
        }
    }
    static Bytes s_file;
};
Bytes ReaderApi::s_file;

// minjet4's demo rows, as its script makes them.
std::u16string longAbstract(int i) {
    std::u16string one = u"Long abstract " + text::fromUtf8(std::to_string(i)) + u". ";
    std::u16string all;
    for (int k = 0; k < 300; ++k) {
        all += one;
    }
    return all;
}

TEST_F(ReaderApi, FindsTablesAndColumnsRegardlessOfCase) {
    const auto db = jet::Database::fromBytes(s_file);
    EXPECT_EQ(db.jetVersion(), 4);
    EXPECT_EQ(db.tableNames(), std::vector<std::u16string>{u"articles"});
    const auto table = db.table(u"ARTICLES");
    EXPECT_EQ(table.name(), u"articles");
    EXPECT_EQ(table.storedRowCount(), 7u);
    EXPECT_EQ(table.findColumn(u"TiTlE"), std::optional<std::size_t>(1));
    EXPECT_EQ(table.findColumn(u"missing"), std::nullopt);
    EXPECT_FALSE(db.findTable(u"papers"));
    EXPECT_THROW(db.table(u"papers"), jet::Error);
    // The catalogue itself is a table too, though not a user table.
    EXPECT_TRUE(db.findTable(u"msysobjects"));

    struct Expected {
        const char16_t* name;
        jet::ColumnType type;
        std::uint16_t size;
    };
    const Expected expected[] = {
        {u"id", jet::ColumnType::Long, 4},          {u"title", jet::ColumnType::Text, 510},
        {u"authors", jet::ColumnType::Text, 510},   {u"abstract", jet::ColumnType::Memo, 0},
        {u"accepted", jet::ColumnType::Boolean, 1}, {u"pages", jet::ColumnType::Integer, 2},
        {u"score", jet::ColumnType::Double, 8},     {u"submitted", jet::ColumnType::DateTime, 8},
    };
    ASSERT_EQ(table.columns().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.columns()[i].name, expected[i].name);
        EXPECT_EQ(table.columns()[i].type, expected[i].type);
        EXPECT_EQ(table.columns()[i].size, expected[i].size);
    }
}

TEST_F(ReaderApi, ReadsEveryKindOfValueAndKeepsNullApartFromEmpty) {
    const auto table = jet::Database::fromBytes(s_file).table(u"articles");
    auto rows = table.rows();
    std::vector<std::vector<jet::Value>> all;
    while (rows.next()) {
        all.push_back(rows.values());
    }
    ASSERT_EQ(all.size(), 7u);
    using V = jet::Value;
    EXPECT_EQ(all[0][0], V(std::int64_t{1}));
    EXPECT_EQ(all[1][1], V(u"Ünïcödé Überschrift — “quotes”"));
    EXPECT_EQ(all[2][1], V(u"漢字 タイトル \U0001F642"));
    EXPECT_EQ(all[3][1], V(std::u16string())) << "empty text is not null";
    EXPECT_TRUE(jet::isNull(all[4][1]));
    EXPECT_TRUE(jet::isNull(all[0][2]));
    EXPECT_EQ(all[1][2], V(u"Author 1"));
    // The abstract: null, inline, one LVAL row, a chain of LVAL pages, empty.
    EXPECT_TRUE(jet::isNull(all[0][3]));
    EXPECT_EQ(all[1][3], V(u"short memo"));
    EXPECT_EQ(all[2][3], V(std::u16string(300, u'x')));
    EXPECT_EQ(all[3][3], V(longAbstract(3)));
    EXPECT_EQ(all[4][3], V(std::u16string()));
    // Yes/No lives in the null mask and is never null.
    EXPECT_EQ(all[0][4], V(true));
    EXPECT_EQ(all[1][4], V(false));
    EXPECT_TRUE(jet::isNull(all[0][5]));
    EXPECT_EQ(all[1][5], V(std::int64_t{7}));
    EXPECT_EQ(all[1][6], V(1 / 3.0));
    EXPECT_EQ(all[1][7], V(jet::DateTime{45414.395833333336}));
    // An integer read without a Value keeps null apart from zero too.
    auto again = table.rows();
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.integer(0), std::optional<std::int64_t>(1));
    EXPECT_EQ(again.integer(5), std::nullopt);
    // So is a Yes/No, which refuses the other types.
    EXPECT_TRUE(again.boolean(4));
    EXPECT_THROW(again.boolean(0), jet::Error);
    ASSERT_TRUE(again.next());
    EXPECT_FALSE(again.boolean(4));
}

TEST_F(ReaderApi, ReadTextReusesTheBufferAndRefusesOtherTypes) {
    const auto table = jet::Database::fromBytes(s_file).table(u"articles");
    auto rows = table.rows();
    EXPECT_THROW(rows.value(0), jet::Error) << "no current row yet";
    ASSERT_TRUE(rows.next());
    std::u16string text = u"left over";
    EXPECT_FALSE(rows.readText(2, text));
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(rows.readText(1, text));
    EXPECT_EQ(text, u"Plain ASCII title");
    EXPECT_TRUE(rows.isNull(3));
    EXPECT_FALSE(rows.isNull(4)) << "a Yes/No is never null";
    EXPECT_THROW(rows.readText(0, text), jet::Error);
    EXPECT_THROW(rows.value(99), jet::Error);
    EXPECT_THROW(rows.isNull(99), jet::Error);
}

TEST_F(ReaderApi, Utf8TextAgreesWithUtf16Text) {
    // Compressed Latin-1, compressed text that switches to two-byte characters, UCS-2, and
    // characters beyond the BMP; the uncompressed variant of the file too.
    for (const Bytes& file : {s_file, readertest::minimalFile(7, R"({"compress": false})")}) {
        const auto table = jet::Database::fromBytes(file).table(u"articles");
        auto rows = table.rows();
        std::u16string text;
        while (rows.next()) {
            for (std::size_t c : {1u, 2u, 3u}) {
                std::string utf8 = "[";
                const bool present = rows.appendTextUtf8(c, utf8);
                EXPECT_EQ(present, rows.readText(c, text));
                EXPECT_EQ(utf8, "[" + text::toUtf8(text)) << "column " << c;
            }
            std::string ignored;
            EXPECT_THROW(rows.appendTextUtf8(0, ignored), jet::Error);
        }
    }
}

// The same rows through every kind of source and every layout the format allows.
std::vector<std::vector<jet::Value>> allRows(const jet::Database& db) {
    std::vector<std::vector<jet::Value>> out;
    auto rows = db.table(u"articles").rows();
    while (rows.next()) {
        out.push_back(rows.values());
    }
    return out;
}

TEST_F(ReaderApi, MappedFileReadsAsBytesInMemory) {
    const auto path = jettest::uniqueTemporaryPath(".mdb");
    readertest::writeFile(path, s_file);
    const auto mapped = allRows(jet::Database::open(path.string()));
    std::filesystem::remove(path);
    EXPECT_EQ(mapped, allRows(jet::Database::fromBytes(s_file)));
}

TEST_F(ReaderApi, UncompressedTextReadsAsCompressed) {
    const Bytes plain = readertest::minimalFile(7, R"({"compress": false})");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(allRows(jet::Database::fromBytes(plain)), allRows(jet::Database::fromBytes(s_file)));
}

TEST_F(ReaderApi, PagesMaskedWithTheDatabaseKey) {
    Bytes masked = s_file;
    // Set a database key in the header's masked region, then mask every later page with the
    // key mixed with the page number.
    const std::uint32_t key = 0x1234ABCD;
    std::uint8_t header[kJet4.maskedHeaderLength];
    std::memcpy(header, &masked[kHeaderMasked], sizeof header);
    jet::rc4Apply(jet::kHeaderMaskKey, header);
    put32(header + (kHeaderDatabaseKey - kHeaderMasked), key);
    jet::rc4Apply(jet::kHeaderMaskKey, header);
    std::memcpy(&masked[kHeaderMasked], header, sizeof header);
    for (std::uint32_t p = 1; p < masked.size() / kJet4.pageSize; ++p) {
        std::uint8_t pageKey[4];
        put32(pageKey, key ^ p);
        jet::rc4Apply(pageKey, {masked.data() + std::size_t{p} * kJet4.pageSize, kJet4.pageSize});
    }
    EXPECT_EQ(allRows(jet::Database::fromBytes(masked)), allRows(jet::Database::fromBytes(s_file)));
}

TEST(ReaderLayouts, DataPagesListedByAUsageMapOfMapPages) {
    // Enough long abstracts to push the data page past page 512, where minjet4 switches to a
    // usage map that lists map pages.
    const Bytes big = readertest::minimalFile(1400);
    if (big.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    ASSERT_GT(big.size(), 512u * kJet4.pageSize);
    const auto table = jet::Database::fromBytes(big).table(u"articles");
    auto rows = table.rows();
    std::int64_t count = 0;
    while (rows.next()) {
        ++count;
        EXPECT_EQ(rows.value(0), jet::Value(count));
    }
    EXPECT_EQ(count, 1400);
}

// A table whose data pages reach past the first map page of a page-referencing usage map: each
// map page covers 32,736 pages (4,096 bytes less its 4-byte header, 8 pages a byte), so the
// bit 7 of the second one is page 32,743. Built by hand from a written file, with the numbers
// of the format notes rather than the library's constants; the file is sparse.
TEST(ReaderLayouts, DataPagesPastTheFirstMapPageOfAUsageMap) {
    constexpr std::size_t kPageBytes = 4096;
    constexpr std::uint32_t kPerMapPage = (4096 - 4) * 8;
    constexpr std::uint32_t kFar = kPerMapPage + 7;
    auto at32 = [](const Bytes& b, std::size_t at) {
        return std::uint32_t{b.at(at)} | std::uint32_t{b.at(at + 1)} << 8 |
               std::uint32_t{b.at(at + 2)} << 16 | std::uint32_t{b.at(at + 3)} << 24;
    };
    auto set32 = [](std::uint8_t* to, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            to[i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };

    jet::TableSpec spec;
    spec.name = u"spread";
    spec.columns = {jettest::column(u"n", jet::ColumnType::Long),
                    jettest::column(u"text", jet::ColumnType::Text)};
    for (std::int32_t i = 0; i < 400; ++i) {
        spec.rows.push_back(
            {jet::Value(std::int64_t{i}), jet::Value(std::u16string(60, u'a' + i % 26))});
    }
    jet::Writer writer;
    writer.addTable(spec);
    Bytes bytes = writer.build();
    const std::size_t pages = bytes.size() / kPageBytes;

    // The user table's definition (type 0x02, table type 0x4E at 40) and its data pages (type
    // 0x01, owner at 4).
    std::uint32_t tdef = 0;
    for (std::size_t p = 1; p < pages && tdef == 0; ++p) {
        if (bytes[p * kPageBytes] == 0x02 && bytes[p * kPageBytes + 40] == 0x4E) {
            tdef = static_cast<std::uint32_t>(p);
        }
    }
    ASSERT_NE(tdef, 0u);
    std::vector<std::uint32_t> dataPages;
    for (std::size_t p = 1; p < pages; ++p) {
        if (bytes[p * kPageBytes] == 0x01 && at32(bytes, p * kPageBytes + 4) == tdef) {
            dataPages.push_back(static_cast<std::uint32_t>(p));
        }
    }
    ASSERT_GE(dataPages.size(), 3u);
    ASSERT_LT(pages, 512u);

    // The last data page moves to page kFar; the map pages follow it.
    Bytes far(bytes.begin() + dataPages.back() * kPageBytes,
              bytes.begin() + (dataPages.back() + 1) * kPageBytes);
    std::fill_n(bytes.begin() + dataPages.back() * kPageBytes, kPageBytes, std::uint8_t{0});
    dataPages.pop_back();
    Bytes mapPages(2 * kPageBytes, 0);
    for (std::size_t m = 0; m < 2; ++m) {
        mapPages[m * kPageBytes] = 0x05;
        mapPages[m * kPageBytes + 1] = 0x01;
    }
    for (std::uint32_t p : dataPages) {
        mapPages[4 + p / 8] |= static_cast<std::uint8_t>(1u << (p % 8));
    }
    mapPages[kPageBytes + 4 + (kFar - kPerMapPage) / 8] |= 1u << ((kFar - kPerMapPage) % 8);

    // The table's usage map (its row pointer, page << 8 | row, at 55 of the definition; a data
    // page's row offsets from 14, their low 13 bits) becomes type 1: the numbers of its map
    // pages from byte 1. The free-space map (at 59) is emptied.
    for (std::size_t pointerAt : {std::size_t{55}, std::size_t{59}}) {
        const std::uint32_t pointer = at32(bytes, tdef * kPageBytes + pointerAt);
        const std::size_t page = pointer >> 8;
        const std::size_t slot = page * kPageBytes + 14 + 2 * (pointer & 0xFF);
        const std::size_t row =
            page * kPageBytes + ((bytes.at(slot) | bytes.at(slot + 1) << 8) & 0x1FFF);
        std::fill_n(bytes.begin() + row, 69, std::uint8_t{0});
        if (pointerAt == 55) {
            bytes[row] = 0x01;
            set32(&bytes[row + 1], kFar + 1);
            set32(&bytes[row + 5], kFar + 2);
        }
    }

    const auto path = jettest::uniqueTemporaryPath(".mdb");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.seekp(static_cast<std::streamoff>(kFar * kPageBytes));
        out.write(reinterpret_cast<const char*>(far.data()),
                  static_cast<std::streamsize>(far.size()));
        out.write(reinterpret_cast<const char*>(mapPages.data()),
                  static_cast<std::streamsize>(mapPages.size()));
        ASSERT_TRUE(out.good());
    }
    std::vector<jet::Value> read;
    try {
        const jet::Database db = jet::Database::open(path.string());
        auto rows = db.table(u"spread").rows();
        while (rows.next()) {
            read.push_back(rows.value(0));
        }
    } catch (const jet::Error& e) {
        ADD_FAILURE() << e.what();
    }
    std::filesystem::remove(path);
    std::vector<jet::Value> written;
    for (const auto& row : spec.rows) {
        written.push_back(row[0]);
    }
    EXPECT_EQ(read.size(), written.size());
    EXPECT_TRUE(read == written) << "the rows are not those written, in their order";
}

TEST(ReaderCodePages, SingleByteTextOfJet3) {
    struct Case {
        std::uint16_t codePage;
        std::uint8_t byte;
        char16_t expected;
    };
    const Case cases[] = {
        {1252, 0x80, u'€'},
        {1252, 0xE4, u'ä'},
        {1256, 0xC7, u'ا'},
        {1256, 0x81, u'پ'},
        {1256, 0x98, u'ک'},
        {1256, 0xED, u'ي'},
        {1251, 0xC0, u'А'},
        {1253, 0xE1, u'α'},
        {1252, 0x41, u'A'},
        {1252, 0x81, u'\u0081'} /* undefined in 1252: as Windows reads it */,
        {4321, 0x80, u'€'} /* unknown: read as 1252 */,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " byte " + std::to_string(c.byte));
        std::u16string out = u">";
        const std::uint8_t bytes[] = {c.byte};
        jet::appendCodePageText(c.codePage, bytes, out);
        EXPECT_EQ(out, std::u16string(u">") + c.expected);
    }
}

// The bytes each code page leaves undefined, read as Windows' MultiByteToWideChar reads them
// (checked under Wine, whose tables are Microsoft's): below 0xA0 the C1 control of the same
// number, above it what Windows gives each (mostly private-use characters). U+FFFD would lose
// the byte.
TEST(ReaderCodePages, UndefinedBytesReadAsWindowsReadsThem) {
    struct Case {
        std::uint16_t codePage;
        std::vector<std::uint8_t> controls; // read as U+0080 + (byte - 0x80)
        std::vector<std::pair<std::uint8_t, char16_t>> others;
    };
    const Case cases[] = {
        {874,
         {0x81, 0x82, 0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D,
          0x8E, 0x8F, 0x90, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F},
         {{0xDB, 0xF8C1},
          {0xDC, 0xF8C2},
          {0xDD, 0xF8C3},
          {0xDE, 0xF8C4},
          {0xFC, 0xF8C5},
          {0xFD, 0xF8C6},
          {0xFE, 0xF8C7},
          {0xFF, 0xF8C8}}},
        {1250, {0x81, 0x83, 0x88, 0x90, 0x98}, {}},
        {1251, {0x98}, {}},
        {1252, {0x81, 0x8D, 0x8F, 0x90, 0x9D}, {}},
        {1253,
         {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F},
         {{0xAA, 0xF8F9}, {0xD2, 0xF8FA}, {0xFF, 0xF8FB}}},
        {1254, {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}, {}},
        {1255,
         {0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F},
         {{0xCA, 0x05BA},
          {0xD9, 0xF88D},
          {0xDA, 0xF88E},
          {0xDB, 0xF88F},
          {0xDC, 0xF890},
          {0xDD, 0xF891},
          {0xDE, 0xF892},
          {0xDF, 0xF893},
          {0xFB, 0xF894},
          {0xFC, 0xF895},
          {0xFF, 0xF896}}},
        {1256, {}, {}}, // every byte defined
        {1257,
         {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F},
         {{0xA1, 0xF8FC}, {0xA5, 0xF8FD}}},
        {1258, {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(jet::isKnownCodePage(c.codePage));
        std::vector<std::uint8_t> bytes{'a'};
        std::u16string expected = u"a";
        for (const std::uint8_t b : c.controls) {
            bytes.push_back(b);
            expected += static_cast<char16_t>(b);
        }
        for (const auto& [b, character] : c.others) {
            bytes.push_back(b);
            expected += character;
        }
        std::u16string out;
        jet::appendCodePageText(c.codePage, bytes, out);
        EXPECT_EQ(text::toUtf8(out), text::toUtf8(expected));
        // Every other byte is a character of the code page's own, none a control.
        std::u16string all;
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const std::uint8_t byte[] = {static_cast<std::uint8_t>(b)};
            all.clear();
            jet::appendCodePageText(c.codePage, byte, all);
            const bool undefined = std::find(bytes.begin(), bytes.end(), b) != bytes.end();
            EXPECT_EQ(all.size(), 1u);
            EXPECT_NE(all[0], u'\uFFFD') << "byte " << b;
            EXPECT_EQ(all[0] >= 0x80 && all[0] < 0xA0, undefined && b < 0xA0) << "byte " << b;
        }
    }
}

TEST(ReaderCodePages, Jet3FileReadInItsCodePage) {
    const auto file = readertest::samplesDir() / "jet3" / "nwind.mdb";
    if (!std::filesystem::exists(file)) {
        PAPERDESK_SKIP_ABSENT(Samples) << "shared samples absent";
    }
    Bytes bytes = readertest::readFile(file);
    {
        const auto db = jet::Database::fromBytes(bytes);
        EXPECT_EQ(db.jetVersion(), 3);
        EXPECT_EQ(db.codePage(), 1252);
        EXPECT_TRUE(db.findTable(u"Umsätze"));
    }
    // The same file said to be in Windows-1256: the byte E4 of "Umsätze" reads as ن.
    std::uint8_t header[kJet3.maskedHeaderLength];
    std::memcpy(header, &bytes[kHeaderMasked], sizeof header);
    jet::rc4Apply(jet::kHeaderMaskKey, header);
    put16(header + (kHeaderCodePage - kHeaderMasked), 1256);
    jet::rc4Apply(jet::kHeaderMaskKey, header);
    std::memcpy(&bytes[kHeaderMasked], header, sizeof header);
    const auto db = jet::Database::fromBytes(bytes);
    EXPECT_EQ(db.codePage(), 1256);
    EXPECT_TRUE(db.findTable(u"Umsنtze"));
}

} // namespace

namespace {

using namespace readertest::patch;

// A column of the minjet4 fixture given another fixed type in place (the bytes stay), so each
// decoding of a fixed type is checked against the bytes it reads.
struct RetypeCase {
    const char* name;
    std::size_t column; // in stored order: id 0, pages 5, score 6
    jet::ColumnType type;
    std::uint16_t size;
    std::uint8_t scale;
    Bytes overwrite; // written over the column's bytes in the second row, when not empty
    jet::Value expected;
};

jet::Value floatFromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return double{f};
}

jet::Value currencyFromDouble(double d) {
    std::int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return jet::Currency{bits};
}

Bytes iota16() {
    Bytes b(16);
    for (std::size_t i = 0; i < 16; ++i) {
        b[i] = static_cast<std::uint8_t>(i);
    }
    return b;
}

const RetypeCase kRetype[] = {
    {"Byte", 0, jet::ColumnType::Byte, 1, 0, {}, std::int64_t{2}},
    {"Integer", 0, jet::ColumnType::Integer, 2, 0, {}, std::int64_t{2}},
    {"Single", 0, jet::ColumnType::Single, 4, 0, {}, floatFromBits(2)},
    {"Currency", 6, jet::ColumnType::Currency, 8, 0, {}, currencyFromDouble(1 / 3.0)},
    {"Guid", 6, jet::ColumnType::Guid, 16, 0, iota16(), jet::Bytes(iota16())},
    {"Decimal",
     5,
     jet::ColumnType::Numeric,
     17,
     2,
     {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x39, 0x30, 0, 0},
     jet::Decimal{true, 2, {12345, 0, 0}}},
    {"DecimalOfThreeWords",
     5,
     jet::ColumnType::Numeric,
     17,
     0,
     {0x00, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0},
     jet::Decimal{false, 0, {1, 2, 3}}},
};

class ReaderTypes : public ::testing::TestWithParam<RetypeCase> {};

TEST_P(ReaderTypes, FixedTypeDecodesItsBytes) {
    Bytes bytes = readertest::minimalFile(3);
    if (bytes.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    const auto& c = GetParam();
    const std::size_t block = columnBlockAt(5, c.column);
    bytes[block + kLayout.colType] = static_cast<std::uint8_t>(c.type);
    bytes[block + kLayout.colScale] = c.scale;
    put16(bytes, block + kLayout.columnSizeAt, c.size);
    const std::size_t at = rowStart(bytes, dataPage(bytes), 1) + kLayout.rowColumnCountSize +
                           get16(bytes, block + kLayout.colFixedOffset);
    std::copy(c.overwrite.begin(), c.overwrite.end(), bytes.begin() + static_cast<long>(at));

    const auto table = jet::Database::fromBytes(bytes).table(u"articles");
    const char16_t* names[] = {u"id",       u"title", u"authors", u"abstract",
                               u"accepted", u"pages", u"score",   u"submitted"};
    const auto column = table.findColumn(names[c.column]);
    ASSERT_TRUE(column);
    EXPECT_EQ(table.columns()[*column].type, c.type);
    auto rows = table.rows();
    ASSERT_TRUE(rows.next());
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(*column), c.expected);
    // The integer read without a Value: the same number, and only for integer types.
    if (const auto* number = std::get_if<std::int64_t>(&c.expected)) {
        EXPECT_EQ(rows.integer(*column), *number);
    } else {
        EXPECT_THROW(rows.integer(*column), jet::Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Minjet4, ReaderTypes, ::testing::ValuesIn(kRetype),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderTypesDamage, DecimalBeyondNinetySixBits) {
    Bytes bytes = readertest::minimalFile(3);
    if (bytes.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    const std::size_t block = columnBlockAt(5, 5);
    bytes[block + kLayout.colType] = static_cast<std::uint8_t>(jet::ColumnType::Numeric);
    put16(bytes, block + kLayout.columnSizeAt, 17);
    const std::size_t at = rowStart(bytes, dataPage(bytes), 1) + kLayout.rowColumnCountSize +
                           get16(bytes, block + kLayout.colFixedOffset);
    bytes[at + 1] = 1; // the most significant word, which Jet leaves 0
    const auto table = jet::Database::fromBytes(bytes).table(u"articles");
    auto rows = table.rows();
    ASSERT_TRUE(rows.next());
    ASSERT_TRUE(rows.next());
    EXPECT_THROW(rows.value(5), jet::Error);
}

TEST_F(ReaderApi, UsageMapBitsOfOtherPagesArePassedOver) {
    // The map of `articles` (row 2 of page 3) also claims pages 0 to 4: the header, the
    // catalogue's pages and the table's own definition.
    Bytes bytes = s_file;
    bytes[rowStart(bytes, 3, 2) + kUsageMapBitmap] |= 0x1F;
    EXPECT_EQ(allRows(jet::Database::fromBytes(bytes)), allRows(jet::Database::fromBytes(s_file)));
}

TEST(ReaderLayouts, UsageMapOfSizeZeroIsATableWithoutRows) {
    Bytes bytes = readertest::minimalFile(3);
    if (bytes.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    // The map of `articles` is row 2 of page 3; giving it the start of row 1 empties it.
    put16(bytes, slotAt(3, 2), get16(bytes, slotAt(3, 1)));
    const auto table = jet::Database::fromBytes(bytes).table(u"articles");
    EXPECT_FALSE(table.rows().next());
}

} // namespace
