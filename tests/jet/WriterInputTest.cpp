// What the writer refuses, what it writes around the tables, and how it writes a file.

#include "Absent.h"
#include "JetFixture.h"
#include "ReaderTestSupport.h"

#include "jet/Database.h"
#include "jet/JetFormat.h"
#include "jet/Rc4.h"
#include "jet/Writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::TableSpec;
using jet::Value;
using jettest::column;

TableSpec articles() {
    ColumnSpec title = column(u"title", ColumnType::Text);
    title.textLength = 10;
    ColumnSpec required = column(u"pages", ColumnType::Integer);
    required.nullable = false;
    return {u"articles",
            {column(u"id", ColumnType::Long), title, column(u"accepted", ColumnType::Boolean),
             required, column(u"byte", ColumnType::Byte), column(u"when", ColumnType::DateTime),
             column(u"score", ColumnType::Single)},
            {{std::int64_t{1}, std::u16string(u"ok"), true, std::int64_t{3}, std::int64_t{1},
              jet::DateTime{45000.0}, 1.0}}};
}

struct RefusedCase {
    const char* name;
    std::function<void(std::vector<TableSpec>&)> change;
    const char* message; // a part of the error message
};

// Failures name the case, not its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RefusedCase> refusedCases() {
    auto row = [](std::vector<TableSpec>& t) -> std::vector<Value>& { return t[0].rows[0]; };
    return {
        {"TextOverItsLength", [=](auto& t) { row(t)[1] = std::u16string(11, u'x'); },
         "row 1, column 'title': the text of 11 characters is longer than 10"},
        {"ValueOfTheWrongKind", [=](auto& t) { row(t)[0] = std::u16string(u"1"); },
         "column 'id': a Long value must be an integer"},
        {"LongOutOfRange", [=](auto& t) { row(t)[0] = std::int64_t{1} << 31; },
         "2147483648 does not fit a Long"},
        {"ByteOutOfRange", [=](auto& t) { row(t)[4] = std::int64_t{-1}; }, "-1 is outside 0..255"},
        {"IntegerOutOfRange", [=](auto& t) { row(t)[3] = std::int64_t{40000}; },
         "40000 is outside -32768..32767"},
        {"SingleOutOfRange", [=](auto& t) { row(t)[6] = 1e300; }, "too large for a Single"},
        {"NullYesNo", [=](auto& t) { row(t)[2] = Value{}; }, "a Yes/No column holds no null"},
        {"NullInARequiredColumn", [=](auto& t) { row(t)[3] = Value{}; },
         "column 'pages': the column requires a value"},
        {"DateBeforeTheYear100", [=](auto& t) { row(t)[5] = jet::DateTime{-700000.0}; },
         "outside the years 100 to 9999"},
        {"DateThatIsNotANumber", [=](auto& t) { row(t)[5] = jet::DateTime{std::nan("")}; },
         "outside the years 100 to 9999"},
        {"TooFewValues", [=](auto& t) { row(t).pop_back(); }, "row 1: 6 values for 7 columns"},
        {"SameTableNameInOtherCase",
         [](auto& t) {
             t.push_back(t[0]);
             t[1].name = u"ARTICLES";
         },
         "table 'ARTICLES' is already added"},
        {"SystemTableName", [](auto& t) { t[0].name = u"msysobjects"; },
         "has the name of a system table"},
        {"SameColumnNameTwice", [](auto& t) { t[0].columns[1].name = u"ID"; },
         "the column 'ID' is named twice"},
        {"EmptyColumnName", [](auto& t) { t[0].columns[1].name.clear(); }, "a column has no name"},
        {"NameWithABracket", [](auto& t) { t[0].name = u"art[icles"; },
         "holds a character Access does not allow"},
        {"NameStartingWithASpace", [](auto& t) { t[0].name = u" a"; }, "starts with a space"},
        {"NameOver64Characters", [](auto& t) { t[0].columns[0].name = std::u16string(65, u'n'); },
         "is longer than 64 characters"},
        {"NoColumns", [](auto& t) { t[0].columns.clear(); }, "has no columns"},
        {"TextLengthZero", [](auto& t) { t[0].columns[1].textLength = 0; }, "1 to 255 characters"},
        {"TextLengthOver255", [](auto& t) { t[0].columns[1].textLength = 256; },
         "1 to 255 characters"},
        {"AutoNumberOnText", [](auto& t) { t[0].columns[1].autoNumber = true; },
         "the AutoNumber column 'title' must be a Long"},
        {"TwoAutoNumbers",
         [](auto& t) {
             t[0].columns[0].autoNumber = true;
             t[0].columns.push_back(column(u"second", ColumnType::Long));
             t[0].columns.back().autoNumber = true;
             t[0].rows[0].emplace_back(std::in_place_type<std::int64_t>, 1);
         },
         "more than one AutoNumber column"},
        {"UnsupportedType", [](auto& t) { t[0].columns[0].type = ColumnType::Guid; },
         "does not write GUID columns"},
        {"RowLongerThanJetAllows",
         [](auto& t) {
             TableSpec wide{u"wide", {}, {{}}};
             for (int i = 0; i < 9; ++i) {
                 ColumnSpec c = column(u"t" + text::fromUtf8(std::to_string(i)), ColumnType::Text);
                 wide.columns.push_back(c);
                 wide.rows[0].push_back(std::u16string(255, u'\u0100'));
             }
             t.push_back(wide);
         },
         "table 'wide', row 1: the row of 4616 bytes is longer than the 4060 bytes Jet allows"},
        {"AutoNumberPastTheLastLong",
         [](auto& t) {
             t[0].columns[0].autoNumber = true;
             t[0].rows.push_back(t[0].rows[0]);
             t[0].rows[0][0] = std::int64_t{2147483647};
             t[0].rows[1][0] = Value{};
         },
         "row 2, column 'id': the AutoNumber has run out of numbers"},
    };
}

class WriterRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WriterRefuses, WithAMessageThatNamesTheFault) {
    std::vector<TableSpec> tables{articles()};
    GetParam().change(tables);
    jet::Writer writer;
    try {
        for (const TableSpec& t : tables) {
            writer.addTable(t);
        }
        (void)writer.build();
        FAIL() << "no error; expected: " << GetParam().message;
    } catch (const jet::Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Input, WriterRefuses, ::testing::ValuesIn(refusedCases()),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(WriterInput, TheUnchangedFixtureIsAccepted) {
    jet::Writer writer;
    writer.addTable(articles());
    EXPECT_NO_THROW((void)writer.build());
}

// One Long and eight uncompressible Text columns: 2 (column count) + 4 (the Long) + the text
// + 20 (end of data, eight offsets, their count) + 2 (null mask) bytes.
TableSpec rowOfBytes(std::size_t lastTextCharacters) {
    TableSpec t{u"wide", {column(u"n", ColumnType::Long)}, {{std::int64_t{1}}}};
    for (int i = 0; i < 8; ++i) {
        t.columns.push_back(column(u"t" + text::fromUtf8(std::to_string(i)), ColumnType::Text));
        t.rows[0].emplace_back(std::u16string(i < 7 ? 255 : lastTextCharacters, u'\u0100'));
    }
    return t;
}

TEST(WriterInput, RowsUpTo4060BytesAreWrittenLongerOnesRefused) {
    jet::Writer accepted;
    accepted.addTable(rowOfBytes(231)); // 4060 bytes
    const jet::Database db = jet::Database::fromBytes(accepted.build());
    jet::RowCursor rows = db.table(u"wide").rows();
    ASSERT_TRUE(rows.next());
    EXPECT_TRUE(rows.value(8) == Value{std::u16string(231, u'\u0100')});

    jet::Writer refused;
    refused.addTable(rowOfBytes(232)); // 4062 bytes
    EXPECT_THROW((void)refused.build(), jet::Error);
}

jet::Writer fixedTimeWriter(double days) {
    jet::Writer writer;
    writer.setCreationTime(jet::DateTime{days});
    writer.addTable(articles());
    return writer;
}

TEST(WriterOutput, IsTheSameForTheSameInputAndCreationTime) {
    EXPECT_EQ(fixedTimeWriter(45000.25).build(), fixedTimeWriter(45000.25).build());
    EXPECT_NE(fixedTimeWriter(45000.25).build(), fixedTimeWriter(45001.25).build());
}

TEST(WriterOutput, HeaderHoldsTheCreationTimeAndTheFieldsJetWrites) {
    using namespace jet::detail;
    std::vector<std::uint8_t> file = fixedTimeWriter(45000.25).build();
    ASSERT_GE(file.size(), kJet4.pageSize);
    EXPECT_EQ(file.size() % kJet4.pageSize, 0u);
    EXPECT_EQ(std::memcmp(file.data() + kHeaderName, "Standard Jet DB", 16), 0);
    EXPECT_EQ(file[kHeaderVersion], kVersionJet4);
    std::span<std::uint8_t> masked(file.data() + kHeaderMasked, kJet4.maskedHeaderLength);
    jet::rc4Apply(std::span<const std::uint8_t>(jet::kHeaderMaskKey, 4), masked);
    EXPECT_EQ(getDouble(file.data() + kHeaderCreated), 45000.25);
    EXPECT_EQ(get16(file.data() + kHeaderCodePage), 1252);
    EXPECT_EQ(get16(file.data() + kHeaderSortOrder), 0x0409); // general
    EXPECT_EQ(get32(file.data() + kHeaderDatabaseKey), 0u);   // no page masking
    // The empty password is stored masked with the whole days of the creation date.
    for (std::size_t i = 0; i < 40; i += 4) {
        EXPECT_EQ(std::memcmp(file.data() + kHeaderPassword + i, "\xC8\xAF\0\0", 4), 0) << i;
    }
}

// The system tables and catalogue rows a Jet-made blank database has.
TEST(WriterOutput, SystemTablesAreThoseOfAJetMadeDatabase) {
    const auto sample = readertest::samplesDir() / "templates" / "jackcess_adox_jet4.mdb";
    if (!std::filesystem::exists(sample)) {
        PAPERDESK_SKIP_ABSENT(Samples) << "no shared samples at " << sample;
    }
    const jet::Database jetMade = jet::Database::open(sample.string());
    const jet::Database ours = jet::Database::fromBytes(fixedTimeWriter(45000.25).build());
    for (const char16_t* name :
         {u"MSysObjects", u"MSysACEs", u"MSysQueries", u"MSysRelationships"}) {
        SCOPED_TRACE(text::toUtf8(name));
        const jet::Table want = jetMade.table(name);
        const jet::Table got = ours.table(name);
        ASSERT_EQ(got.columns().size(), want.columns().size());
        for (const jet::Column& w : want.columns()) {
            const auto k = got.findColumn(w.name);
            ASSERT_TRUE(k.has_value()) << text::toUtf8(w.name);
            const jet::Column& g = got.columns()[*k];
            EXPECT_EQ(g.number, w.number) << text::toUtf8(w.name);
            EXPECT_EQ(g.type, w.type) << text::toUtf8(w.name);
            EXPECT_EQ(g.size, w.size) << text::toUtf8(w.name);
            EXPECT_EQ(g.fixed, w.fixed) << text::toUtf8(w.name);
        }
    }

    // Every catalogue row of the Jet-made file is in ours with the same id, parent, type and
    // flags; ours adds the user table.
    struct Object {
        std::u16string name;
        std::int64_t id, parent, type, flags;
        bool operator==(const Object&) const = default;
    };
    auto objects = [](const jet::Database& db) {
        std::vector<Object> list;
        const jet::Table t = db.table(u"MSysObjects");
        const std::size_t id = *t.findColumn(u"Id"), parent = *t.findColumn(u"ParentId"),
                          name = *t.findColumn(u"Name"), type = *t.findColumn(u"Type"),
                          flags = *t.findColumn(u"Flags");
        jet::RowCursor rows = t.rows();
        while (rows.next()) {
            list.push_back({std::get<std::u16string>(rows.value(name)),
                            std::get<std::int64_t>(rows.value(id)),
                            std::get<std::int64_t>(rows.value(parent)),
                            std::get<std::int64_t>(rows.value(type)),
                            std::get<std::int64_t>(rows.value(flags))});
        }
        return list;
    };
    std::vector<Object> want = objects(jetMade);
    const std::vector<Object> got = objects(ours);
    ASSERT_EQ(got.size(), want.size() + 1);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_EQ(got.back().name, u"articles");
    EXPECT_EQ(got.back().parent, 0x0F000001); // the Tables container
    EXPECT_EQ(got.back().type, 1);
    EXPECT_EQ(got.back().flags, 0);
}

TEST(WriterFile, ReplacesAnExistingFileAndLeavesNoTemporaryBehind) {
    const std::filesystem::path folder = jettest::uniqueTemporaryPath("-folder");
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "data.mdb";
    readertest::writeFile(target, {'o', 'l', 'd'});
    fixedTimeWriter(45000.25).writeFile(target.string());
    EXPECT_EQ(readertest::readFile(target), fixedTimeWriter(45000.25).build());
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(folder), {});
    EXPECT_EQ(entries, std::vector<std::filesystem::path>{target});
    std::filesystem::remove_all(folder);
}

TEST(WriterFile, FailureLeavesTheTargetAsItWasAndReportsIt) {
    const std::filesystem::path folder = jettest::uniqueTemporaryPath("-folder");
    std::filesystem::create_directory(folder);
    // A folder in the way of the target: the rename fails after the temporary was written.
    const std::filesystem::path target = folder / "data.mdb";
    std::filesystem::create_directory(target);
    readertest::writeFile(target / "inside", {'x'});
    EXPECT_THROW(fixedTimeWriter(45000.25).writeFile(target.string()), jet::Error);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    std::vector<std::filesystem::path> entries(std::filesystem::directory_iterator(folder), {});
    EXPECT_EQ(entries, std::vector<std::filesystem::path>{target});
    // A folder that does not exist.
    EXPECT_THROW(fixedTimeWriter(45000.25).writeFile((folder / "missing" / "data.mdb").string()),
                 jet::Error);
    std::filesystem::remove_all(folder);
}

TEST(JetFixture, WritesATemporaryDatabaseAndRemovesIt) {
    std::filesystem::path path;
    {
        const jettest::TemporaryDatabase db({articles()});
        path = db.path();
        const jet::Database read = jet::Database::open(path.string());
        EXPECT_EQ(read.tableNames(), std::vector<std::u16string>{u"articles"});
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
