// Damaged and foreign files: each gives a jet::Error that names what is wrong, never a crash
// or a hang. The fixtures are good files with a few bytes changed.

#include "Absent.h"
#include "ReaderTestSupport.h"

#include "jet/Rc4.h"

#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace readertest::patch;

// Opens the bytes and reads every value of every table, as the catalogue and dump do.
void readEverything(Bytes bytes) {
    const jet::Database db = jet::Database::fromBytes(std::move(bytes));
    for (const auto& name : db.tableNames()) {
        const jet::Table table = db.table(name);
        auto rows = table.rows();
        while (rows.next()) {
            (void)rows.values();
        }
    }
}

// The message of the jet::Error that reading the bytes gives; "" when it gives none.
std::string errorOf(Bytes bytes) {
    try {
        readEverything(std::move(bytes));
    } catch (const jet::Error& e) {
        return e.what();
    }
    return "";
}

// The first offset in page `page` at which `pattern` occurs.
std::size_t find(const Bytes& b, std::size_t page, const Bytes& pattern) {
    const auto begin = b.begin() + static_cast<std::ptrdiff_t>(page * kPage);
    const auto it = std::search(begin, begin + kPage, pattern.begin(), pattern.end());
    if (it == begin + kPage) {
        ADD_FAILURE() << "pattern not found on page " << page;
        return page * kPage;
    }
    return static_cast<std::size_t>(it - b.begin());
}

// The page of the first link of row 3's abstract: "Long abstract 3. " 300 times, compressed
// into 5102 bytes, longer than one page holds.
std::size_t firstChainPage(const Bytes& b) {
    const std::size_t at = find(b, dataPage(b), {0xEE, 0x13, 0x00, 0x00});
    return pointerPage(get32(b, at + kLongValuePointerAt));
}

// minjet4's pages: 2 MSysObjects definition, 3 usage maps, 4 MSysObjects rows, 5 the
// definition of `articles`, then LVAL pages and its data page. "{page}" in an expected message
// stands for the number of the data page.
constexpr std::size_t kArticlesDefinition = 5 * kPage;

// Marks row 0 of the data page as moved, to where `target` points.
void moveFirstRow(Bytes& b, std::uint32_t target) {
    const std::size_t slot = slotAt(dataPage(b), 0);
    put16(b, slot, static_cast<std::uint16_t>(get16(b, slot) | kSlotPointer));
    put32(b, rowStart(b, dataPage(b), 0), target);
}
struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* expected; // a part of the message
};

const DamageCase kDamage[] = {
    {"BadMagic", [](Bytes& b) { b[kHeaderMagic + 1] = 0x02; }, "not a Jet database"},
    {"ForeignEngineName", [](Bytes& b) { std::memcpy(&b[kHeaderName], "Standard XYZ DB", 15); },
     "not a Jet database"},
    {"AccessTwentyTenFormat", [](Bytes& b) { b[kHeaderVersion] = 3; }, "Access 2007 or later"},
    {"CatalogueNotATableDefinition", [](Bytes& b) { b[2 * kPage + kLayout.pageKind] = kPageData; },
     "damaged object catalogue: no table definition on page 2"},
    {"ColumnCountPastTheDefinition",
     [](Bytes& b) { put16(b, kArticlesDefinition + kLayout.tdefColumnCount, 0xFFFF); },
     "damaged table definition on page 5"},
    {"RealIndexCountPastTheDefinition",
     [](Bytes& b) { put32(b, kArticlesDefinition + kLayout.tdefRealIndexCount, 0x7FFFFFFF); },
     "damaged table definition on page 5"},
    {"DefinitionContinuesBeyondTheFile",
     [](Bytes& b) { put32(b, kArticlesDefinition + kLayout.tdefNextPage, 0x00FFFFFF); },
     "beyond the end of the file"},
    {"DefinitionPagesLoop",
     [](Bytes& b) { put32(b, kArticlesDefinition + kLayout.tdefNextPage, 5); }, "loop"},
    {"ColumnNamePastTheDefinition",
     [](Bytes& b) {
         // The first name's length: just after the column blocks.
         const std::size_t names =
             columnBlockAt(5, get16(b, kArticlesDefinition + kLayout.tdefColumnCount));
         put16(b, names, 0xFFF0);
     },
     "the name of column 0 lies past its end"},
    {"UsageMapOnAPageBeyondTheFile",
     [](Bytes& b) {
         put32(b, kArticlesDefinition + kLayout.tdefUsageMapAt, rowPointer(0x00FFFFFF, 2));
     },
     "beyond the end of the file"},
    {"UsageMapListsAPageBeyondTheFile",
     [](Bytes& b) {
         // The `articles` map is row 2 of page 3: type 0, start page, bitmap.
         put32(b, rowStart(b, 3, 2) + kUsageMapStart, 0x00F00000);
     },
     "beyond the end of the file"},
    {"RowCountPastThePage",
     [](Bytes& b) { put16(b, dataPage(b) * kPage + kLayout.dataRowCountAt, 0x7FFF); },
     "damaged data page {page}: its row count"},
    {"RowOffsetPastThePage", [](Bytes& b) { put16(b, slotAt(dataPage(b), 1), 0x1FFF); },
     "damaged data page {page}: row 1 lies outside the page"},
    {"RowOffsetInsideTheSlotTable", [](Bytes& b) { put16(b, slotAt(dataPage(b), 0), 16); },
     "damaged data page {page}: row 0 lies outside the page"},
    {"RowColumnCountPastTheRow", [](Bytes& b) { put16(b, rowStart(b, dataPage(b), 0), 0xFFFF); },
     "damaged row 0 on page {page} of table articles: its null mask does not fit"},
    {"VariableOffsetsPastTheRow",
     [](Bytes& b) {
         // The variable column count sits just before the one-byte null mask.
         const std::size_t end = dataPage(b) * kPage + kPage;
         put16(b, end - 1 - 2, 0x0FFF);
     },
     "damaged row 0 on page {page} of table articles: its 4095 variable column offsets"},
    {"VariableOffsetOutsideTheRow",
     [](Bytes& b) {
         const std::size_t end = dataPage(b) * kPage + kPage;
         put16(b, end - 1 - 2 - 2, 0x0FFF); // offset of the first variable column
     },
     "variable column offsets run outside the row"},
    {"InlineMemoLongerThanItsField",
     [](Bytes& b) {
         // Row 1's abstract "short memo": 12 bytes (FF FE + 10) inline.
         const std::size_t at = find(b, dataPage(b), {0x0C, 0x00, 0x00, 0x80});
         put32(b, at, kLongValueInline | 0xFFF);
     },
     "4095 bytes said to follow inline"},
    {"MemoRowBeyondItsPage",
     [](Bytes& b) {
         // Row 2's abstract, 300 x's compressed into 302 bytes, lies in one LVAL row.
         const std::size_t at = find(b, dataPage(b), {0x2E, 0x01, 0x00, 0x40});
         b[at + kLongValuePointerAt] = 0x50; // the row of the pointer
     },
     "refers to row 80 of page"},
    {"MemoOnAPageBeyondTheFile",
     [](Bytes& b) {
         const std::size_t at = find(b, dataPage(b), {0x2E, 0x01, 0x00, 0x40});
         put32(b, at + kLongValuePointerAt, rowPointer(0x7FFFFF, 0));
     },
     "beyond the end of the file"},
    {"MemoChainLoops",
     [](Bytes& b) {
         const std::size_t p = firstChainPage(b);
         put32(b, rowStart(b, p, 0), rowPointer(static_cast<std::uint32_t>(p), 0));
     },
     "its chain of pages loops"},
    {"MemoChainEndsEarly", [](Bytes& b) { put32(b, rowStart(b, firstChainPage(b), 0), 0); },
     "its chain of pages ends after"},
    {"MemoChainRunsBeyondTheFile",
     [](Bytes& b) { put32(b, rowStart(b, firstChainPage(b), 0), rowPointer(0x7FFFFF, 0)); },
     "beyond the end of the file"},
    {"MovedRowPointsToItself",
     [](Bytes& b) { moveFirstRow(b, rowPointer(static_cast<std::uint32_t>(dataPage(b)), 0)); },
     "moved-row pointers loop"},
    {"MovedRowBeyondTheFile", [](Bytes& b) { moveFirstRow(b, rowPointer(0x7FFFFF, 0)); },
     "beyond the end of the file"},
    {"MovedRowToAnotherTablesPage",
     [](Bytes& b) { moveFirstRow(b, rowPointer(4, 0)); }, // MSysObjects' rows
     "which is no data page of its table"},
};

class ReaderDamage : public ::testing::TestWithParam<DamageCase> {
protected:
    static void SetUpTestSuite() { s_good = readertest::minimalFile(5); }
    static Bytes s_good;
};
Bytes ReaderDamage::s_good;

TEST_P(ReaderDamage, GivesAnErrorThatNamesTheDamage) {
    if (s_good.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    ASSERT_EQ(errorOf(s_good), "") << "the undamaged fixture must read";
    Bytes bytes = s_good;
    GetParam().patch(bytes);
    const std::string message = errorOf(bytes);
    std::string expected = GetParam().expected;
    if (const auto at = expected.find("{page}"); at != std::string::npos) {
        expected.replace(at, 6, std::to_string(dataPage(s_good)));
    }
    EXPECT_NE(message.find(expected), std::string::npos)
        << "message: " << message << "\nexpected a part: " << expected;
}

INSTANTIATE_TEST_SUITE_P(Minjet4, ReaderDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderForeignFiles, AreNotJetDatabases) {
    const std::vector<Bytes> files = {
        {},
        Bytes(100, 0),
        Bytes(8192, 0),
        Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'},
    };
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(errorOf(bytes), "not a Jet database");
    }
}

TEST(ReaderForeignFiles, MissingFileNamesThePath) {
    try {
        jet::Database::open("/nonexistent/dir/data.mdb");
        FAIL() << "no error";
    } catch (const jet::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/data.mdb"), std::string::npos);
    }
}

// Every truncation of a file at a page boundary: an error, never a crash.
void expectEveryTruncationFails(const Bytes& good, std::size_t pageSize, std::size_t step,
                                bool mustFail) {
    for (std::size_t pages = 0; pages * pageSize < good.size(); pages += step) {
        SCOPED_TRACE("truncated to " + std::to_string(pages) + " pages");
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages * pageSize));
        const std::string message = errorOf(cut);
        if (mustFail) {
            EXPECT_NE(message, "");
        }
    }
}

TEST(ReaderTruncated, EveryPageOfAMinimalFile) {
    const Bytes good = readertest::minimalFile(12);
    if (good.empty()) {
        PAPERDESK_SKIP_ABSENT(Samples) << "python3 or shared/tools/minjet4.py missing";
    }
    // Every page of this file is needed to read it whole.
    expectEveryTruncationFails(good, kPage, 1, true);
}

TEST(ReaderTruncated, EveryPageOfRealFiles) {
    const auto jet4 = readertest::samplesDir() / "tika_testAccess2_2000.mdb";
    const auto jet3 = readertest::samplesDir() / "jet3" / "nwind.mdb";
    if (!std::filesystem::exists(jet4) || !std::filesystem::exists(jet3)) {
        PAPERDESK_SKIP_ABSENT(Samples) << "shared samples absent";
    }
    expectEveryTruncationFails(readertest::readFile(jet4), kJet4.pageSize, 1, false);
    expectEveryTruncationFails(readertest::readFile(jet3), kJet3.pageSize, 23, false);
}

} // namespace

namespace {

// Jet 3 data pages of the shared sample nwind.mdb.
struct Jet3Case {
    const char* name;
    std::function<void(Bytes&, std::size_t pageStart)> patch;
    const char* expected;
};

const Jet3Case kJet3Damage[] = {
    {"RowCountPastThePage",
     [](Bytes& b, std::size_t pg) { put16(b, pg + kJet3.dataRowCountAt, 0x7FFF); },
     "its row count"},
    {"RowOffsetPastThePage",
     [](Bytes& b, std::size_t pg) { put16(b, pg + kJet3.dataSlotTable(), 0x1FFF); },
     "row 0 lies outside the page"},
    {"VariableColumnCountPastTheRow",
     [](Bytes& b, std::size_t pg) {
         // Shippers has 3 columns: a one-byte null mask, the variable count before it.
         b[pg + kJet3.pageSize - 1 - 1] = 0xFF;
     },
     "its 255 variable column offsets do not fit"},
    {"VariableOffsetOutsideTheRow",
     [](Bytes& b, std::size_t pg) {
         b[pg + kJet3.pageSize - 1 - 1 - 1] = 0xF0; // row 0's first offset, below the count
     },
     "variable column offsets run outside the row"},
};

class ReaderJet3Damage : public ::testing::TestWithParam<Jet3Case> {};

TEST_P(ReaderJet3Damage, GivesAnErrorThatNamesTheDamage) {
    const auto file = readertest::samplesDir() / "jet3" / "nwind.mdb";
    if (!std::filesystem::exists(file)) {
        PAPERDESK_SKIP_ABSENT(Samples) << "shared samples absent";
    }
    Bytes bytes = readertest::readFile(file);
    // The definition page of Shippers, from the catalogue, and its first data page.
    std::uint32_t tdef = 0;
    {
        const auto db = jet::Database::fromBytes(bytes);
        const auto sys = db.table(u"MSysObjects");
        auto rows = sys.rows();
        std::u16string name;
        while (rows.next()) {
            if (rows.readText(*sys.findColumn(u"Name"), name) && name == u"Shippers") {
                tdef = static_cast<std::uint32_t>(
                    std::get<std::int64_t>(rows.value(*sys.findColumn(u"Id"))));
            }
        }
    }
    ASSERT_NE(tdef, 0u);
    const std::size_t page = dataPageOf(bytes, tdef, kJet3);
    ASSERT_NE(page, 0u);
    GetParam().patch(bytes, page * kJet3.pageSize);
    const std::string message = errorOf(bytes);
    EXPECT_NE(message.find(GetParam().expected), std::string::npos)
        << "message: " << message << "\nexpected a part: " << GetParam().expected;
    EXPECT_NE(message.find("page " + std::to_string(page)), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Nwind, ReaderJet3Damage, ::testing::ValuesIn(kJet3Damage),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A table of `rows` rows whose long values (each `length` letters, of `type`) all lead to the
// first row's long-value rows; each row's title of 250 Persian letters leaves room for few rows
// a page, so the rows lie on several pages.
Bytes sharedLongValues(jet::ColumnType type, std::size_t length, int rows,
                       std::size_t longColumns = 1) {
    jet::TableSpec spec{u"articles", {jettest::column(u"title", jet::ColumnType::Text)}, {}};
    for (std::size_t c = 0; c < longColumns; ++c) {
        spec.columns.push_back(jettest::column(u"long" + text::fromUtf8(std::to_string(c)), type));
    }
    for (int r = 0; r < rows; ++r) {
        std::vector<jet::Value> row{std::u16string(250, u'پ')};
        for (std::size_t c = 0; c < longColumns; ++c) {
            if (type == jet::ColumnType::Ole) {
                row.emplace_back(jet::Bytes(length, static_cast<std::uint8_t>(r)));
            } else {
                row.emplace_back(std::u16string(length, static_cast<char16_t>(u'a' + r % 26)));
            }
        }
        spec.rows.push_back(std::move(row));
    }
    jet::Writer writer;
    writer.addTable(spec);
    Bytes bytes = writer.build();
    EXPECT_EQ(jettest::shareFirstLongValue(bytes), static_cast<std::size_t>(rows) * longColumns);
    return bytes;
}

// The message of reading column `column` of the cursor's row, "" when it reads.
std::string readError(const jet::RowCursor& cursor, std::size_t column) {
    try {
        (void)cursor.value(column);
    } catch (const jet::Error& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Rows whose long values lead to one value's long-value rows would each yield that value again:
// 2,000 rows on one 8 MB chain make 16 GB from a file of 24 MB. The value read first keeps the
// rows, as often as it is read again; every other row's read is damage, naming its row and the
// long-value row.
TEST(ReaderSharedLongValue, OnlyTheValueReadFirstReadsItsRows) {
    struct Case {
        const char* name;
        jet::ColumnType type;
        std::size_t length; // a long value in one row, or a chain of rows
    };
    const Case cases[] = {
        {"memo in one row", jet::ColumnType::Memo, 1000},
        {"memo in a chain", jet::ColumnType::Memo, 20000},
        {"OLE in one row", jet::ColumnType::Ole, 1000},
        {"OLE in a chain", jet::ColumnType::Ole, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const jet::Database db = jet::Database::fromBytes(sharedLongValues(c.type, c.length, 20));
        const jet::Table table = db.table(u"articles");
        ASSERT_GT(table.dataPageCount(), 2u);
        for (int pass = 0; pass < 2; ++pass) {
            auto rows = table.rows();
            ASSERT_TRUE(rows.next());
            EXPECT_EQ(readError(rows, 1), "");
            EXPECT_EQ(readError(rows, 1), "") << "the same value again";
            int failed = 0;
            while (rows.next()) {
                const std::string message = readError(rows, 1);
                EXPECT_NE(message.find("damaged row "), std::string::npos) << message;
                EXPECT_NE(message.find("holds another value too"), std::string::npos) << message;
                failed += !message.empty();
            }
            EXPECT_EQ(failed, 19);
        }
    }
}

// The blocks of a fill are read by cursors of their own, on threads of their own: what one
// cursor's value took, no other cursor's value reads, whichever comes first; and two long
// columns of one row are two values.
TEST(ReaderSharedLongValue, HoldsAcrossCursorsAndColumns) {
    const jet::Database db =
        jet::Database::fromBytes(sharedLongValues(jet::ColumnType::Memo, 20000, 20));
    const jet::Table table = db.table(u"articles");
    auto last = table.rows(table.dataPageCount() - 1, table.dataPageCount());
    auto first = table.rows(0, 1);
    ASSERT_TRUE(last.next());
    ASSERT_TRUE(first.next());
    EXPECT_EQ(readError(last, 1), "");
    EXPECT_NE(readError(first, 1), "");

    const jet::Database twoColumns =
        jet::Database::fromBytes(sharedLongValues(jet::ColumnType::Memo, 20000, 1, 2));
    auto row = twoColumns.table(u"articles").rows();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(readError(row, 1), "");
    EXPECT_NE(readError(row, 2).find("damaged row 0 on page "), std::string::npos);
}
