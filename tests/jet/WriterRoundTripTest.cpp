// Round trips: tables -> Writer -> three independent readers (ours, npm's mdb-reader and
// mdbtools' mdb-export), each of which must give back the values written.

#include "Absent.h"
#include "JetFixture.h"
#include "ReaderTestSupport.h"

#include "jet/Database.h"
#include "jet/Writer.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::TableSpec;
using jet::Value;
using jettest::column;
using Rows = std::vector<std::vector<Value>>;

struct RoundTripCase {
    std::string name;
    std::vector<TableSpec> tables;
    // What a reader must give back, table by table; empty: the rows written.
    std::vector<Rows> expected;
    // Why mdb-export (mdbtools 1.0.0) cannot print these values right; empty when it can.
    std::string mdbExportFault;
    // Random tables are made from their seed when the test runs, not when the tests are
    // listed: every test runs in a process of its own.
    unsigned randomSeed = 0;
    bool randomForMdbtools = false;
};

// Each test holds its parameter: shared, so that listing the tests copies no tables.
using SharedCase = std::shared_ptr<const RoundTripCase>;

// Failures name the case, not its bytes.
void PrintTo(const SharedCase& c, std::ostream* os) {
    *os << c->name;
}

Value text(std::u16string s) {
    return Value{std::move(s)};
}
Value integer(std::int64_t n) {
    return Value{n};
}
Value date(double days) {
    return Value{jet::DateTime{days}};
}
Value money(std::int64_t scaled) {
    return Value{jet::Currency{scaled}};
}

ColumnSpec textColumn(std::u16string name, std::uint16_t length, bool compress = true) {
    ColumnSpec c = column(std::move(name), ColumnType::Text);
    c.textLength = length;
    c.compressUnicode = compress;
    return c;
}

ColumnSpec memoColumn(std::u16string name, bool compress = true) {
    ColumnSpec c = column(std::move(name), ColumnType::Memo);
    c.compressUnicode = compress;
    return c;
}

std::u16string repeat(std::u16string_view unit, std::size_t times) {
    std::u16string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        s += unit;
    }
    return s;
}

// Random tables from a fixed seed: every column type, texts drawn from ASCII, Latin-1,
// Persian, characters that forbid compression and (unless mdbtools must print them) emoji,
// memos around the inline and one-row limits, nulls. Within what mdbtools prints right when
// forMdbtools is set: no empty text, no characters beyond the BMP, dates 1900 to 2600.
std::vector<TableSpec> randomTables(unsigned seed, bool forMdbtools) {
    std::mt19937 random(seed);
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    auto between = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    const std::u16string pools[] = {u"abcdefghijklmnopqrstuvwxyz ABC 0123456789,.;'\"-",
                                    u"àéîõüÿßæøåÀÉÎÕÜ¡¿«»",
                                    u"ابپتثجچحخدذرزژسشصضطظعغفقکگلمنوهی ۰۱۲۳۴۵۶۷۸۹\u200c",
                                    u"\u0100\u0200\u0600\u0400\u3000", u"😀𝔸🙂"};
    const std::size_t poolCount = forMdbtools ? 4 : 5;
    auto randomText = [&](std::size_t maxUnits) {
        std::u16string s;
        const std::size_t length = forMdbtools ? 1 + below(maxUnits) : below(maxUnits + 1);
        const std::u16string& pool = pools[below(poolCount)];
        while (s.size() < length) {
            const std::u16string& from = below(4) == 0 ? pools[below(poolCount)] : pool;
            std::size_t at = below(from.size());
            if ((from[at] & 0xFC00) == 0xDC00) {
                --at; // the start of a surrogate pair
            }
            const std::size_t units = (from[at] & 0xFC00) == 0xD800 ? 2 : 1;
            if (s.size() + units > length) {
                break;
            }
            s.append(from, at, units);
        }
        if (forMdbtools && s.empty()) {
            s = u"x";
        }
        return s;
    };
    const ColumnType types[] = {ColumnType::Boolean, ColumnType::Byte,     ColumnType::Integer,
                                ColumnType::Long,    ColumnType::Currency, ColumnType::Single,
                                ColumnType::Double,  ColumnType::DateTime, ColumnType::Text,
                                ColumnType::Memo};
    std::vector<TableSpec> tables;
    for (int t = 0; t < 12; ++t) {
        TableSpec table{u"random_" + text::fromUtf8(std::to_string(t)), {}, {}};
        const std::size_t columns = 1 + below(12);
        for (std::size_t k = 0; k < columns; ++k) {
            ColumnSpec c = column(u"c" + text::fromUtf8(std::to_string(k)), types[below(10)]);
            c.textLength = static_cast<std::uint16_t>(1 + below(255));
            c.compressUnicode = below(4) != 0;
            table.columns.push_back(c);
        }
        const std::size_t rows = below(4) == 0 ? 0 : below(300);
        for (std::size_t r = 0; r < rows; ++r) {
            std::vector<Value> row;
            std::size_t memoBudget = 3000; // keeps rows of many texts under Jet's row limit
            for (const ColumnSpec& c : table.columns) {
                if (c.type != ColumnType::Boolean && below(10) == 0) {
                    row.emplace_back();
                    continue;
                }
                switch (c.type) {
                case ColumnType::Boolean:
                    row.emplace_back(below(2) == 0);
                    break;
                case ColumnType::Byte:
                    row.emplace_back(between(0, 255));
                    break;
                case ColumnType::Integer:
                    row.emplace_back(between(-32768, 32767));
                    break;
                case ColumnType::Long:
                    row.emplace_back(between(INT32_MIN, INT32_MAX));
                    break;
                case ColumnType::Currency:
                    row.emplace_back(
                        jet::Currency{between(-(std::int64_t{1} << 50), std::int64_t{1} << 50)});
                    break;
                case ColumnType::Single:
                    row.emplace_back(static_cast<double>(static_cast<float>(
                        std::uniform_real_distribution<double>(-1e6, 1e6)(random))));
                    break;
                case ColumnType::Double:
                    row.emplace_back(std::uniform_real_distribution<double>(-1e12, 1e12)(random));
                    break;
                case ColumnType::DateTime: {
                    const double low = forMdbtools ? 1.0 : -657434.0;
                    const double high = forMdbtools ? 255000.0 : 2958465.0;
                    // Whole seconds: mdb-export prints no more.
                    const double days = std::uniform_real_distribution<double>(low, high)(random);
                    row.emplace_back(jet::DateTime{std::round(days * 86400.0) / 86400.0});
                    break;
                }
                case ColumnType::Text: {
                    const std::size_t units = std::min<std::size_t>(c.textLength, memoBudget / 2);
                    std::u16string s = randomText(std::max<std::size_t>(units, 1));
                    memoBudget -= std::min(memoBudget, 2 * s.size());
                    row.emplace_back(std::move(s));
                    break;
                }
                default: {
                    const std::size_t lengths[] = {20, 40, 2040, 2100, 12000};
                    row.emplace_back(randomText(lengths[below(5)]));
                    break;
                }
                }
            }
            table.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> cases;
    constexpr std::int64_t longMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t longMax = std::numeric_limits<std::int32_t>::max();

    cases.push_back(
        {"FixedSizeTypesWithExtremesAndNulls",
         {{u"numbers",
           {column(u"Long", ColumnType::Long), column(u"Integer", ColumnType::Integer),
            column(u"Byte", ColumnType::Byte), column(u"Double", ColumnType::Double),
            column(u"Single", ColumnType::Single), column(u"Currency", ColumnType::Currency),
            column(u"When", ColumnType::DateTime), column(u"Flag", ColumnType::Boolean)},
           {{integer(longMin), integer(-32768), integer(0), Value{-1.5e300}, Value{-3.0e38},
             money(-922337203685477580), date(0.0), Value{true}},
            {integer(longMax), integer(32767), integer(255), Value{4.9e-324}, Value{0.1},
             money(922337203685477580), date(45292.999988426), Value{false}},
            {integer(-1), integer(-1), integer(1), Value{1.0 / 3.0}, Value{-1.0 / 3.0}, money(1),
             date(36526.5), Value{true}},
            {Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{false}}}}},
         {},
         ""});

    cases.push_back({"DatesOutsideTheYears1900To2700",
                     {{u"dates",
                       {column(u"When", ColumnType::DateTime)},
                       {{date(-657434.0)}, {date(-1.25)}, {date(-36522.75)}, {date(2958465.5)}}}},
                     {},
                     "mdbtools 1.0.0 prints dates before 1899-12-30 and after about 2700 wrongly"});

    const std::u16string full255 = repeat(u"abcdefghijklmnopq", 15);
    cases.push_back(
        {"TextsCompressedOrNot",
         {{u"texts",
           {textColumn(u"Compressed", 255), textColumn(u"Plain", 255, false),
            textColumn(u"Short", 10)},
           {{text(u"Plain ASCII"), text(u"Plain ASCII"), text(u"0123456789")},
            {text(u"Ünïcödé Überschrift ÿ"), text(u"Ünïcödé"), text(u"ÀÉÎÕÜ")},
            {text(u"کتاب‌های فارسی ۱۴۰۲"), text(u"کتاب"), text(u"يى ك")},
            // Runs: one byte a character, then two, then one again.
            {text(u"Jet 4 کتاب and Ж text"), text(u"mixed کتاب"), text(u"a\u0416b")},
            // Characters whose low byte is zero forbid compression.
            {text(u"\u0100\u0600\u0400 and ASCII"), text(u"\u0100"), text(u"\u0600")},
            {text(full255), text(full255), Value{}},
            {Value{}, Value{}, text(u"x")}}}},
         {},
         ""});

    cases.push_back({"EmptyTextAndMemoAreNotNull",
                     {{u"empties",
                       {textColumn(u"Title", 255), memoColumn(u"Abstract")},
                       {{text(u""), text(u"")}, {Value{}, Value{}}, {text(u"a"), text(u"")}}}},
                     {},
                     "mdbtools 1.0.0 prints empty text as null"});

    cases.push_back({"CharactersBeyondTheBasicPlane",
                     {{u"emoji",
                       {textColumn(u"Title", 20), memoColumn(u"Abstract")},
                       {{text(u"smile 😀"), text(u"𝔸𝔹ℂ and 😀 " + repeat(u"x", 100))}}}},
                     {},
                     "mdbtools 1.0.0 prints characters beyond the Basic Multilingual Plane as ??"});

    // Compressed ASCII takes 2 + n bytes, UCS-2 2n: 64 bytes is the most kept in the row, and
    // 4076 the most one LVAL row holds.
    cases.push_back({"MemosInlineInOneRowAndInChains",
                     {{u"memos",
                       {column(u"Id", ColumnType::Long), memoColumn(u"Compressed"),
                        memoColumn(u"Plain", false)},
                       {{integer(1), text(repeat(u"a", 62)), text(repeat(u"ب", 32))},
                        {integer(2), text(repeat(u"a", 63)), text(repeat(u"ب", 33))},
                        {integer(3), text(repeat(u"a", 4074)), text(repeat(u"ب", 2038))},
                        {integer(4), text(repeat(u"a", 4075)), text(repeat(u"ب", 2039))},
                        {integer(5), text(repeat(u"chain ", 20000)), text(repeat(u"زنجیر", 9000))},
                        {integer(6), Value{}, text(u"short")}}}},
                     {},
                     ""});

    {
        TableSpec wide{u"manymemos", {}, {}};
        std::vector<Value> row;
        for (int i = 0; i < 80; ++i) {
            wide.columns.push_back(memoColumn(u"m" + text::fromUtf8(std::to_string(i))));
            row.push_back(text(repeat(u"z", 60)));
        }
        wide.rows = {row, row};
        cases.push_back({"InlineMemosMoveOutWhenTheRowWouldNotFitAPage", {wide}, {}, ""});
    }

    {
        ColumnSpec id = column(u"Id", ColumnType::Long);
        id.autoNumber = true;
        TableSpec t{u"numbered",
                    {id, textColumn(u"Title", 50)},
                    {{Value{}, text(u"a")},
                     {Value{}, text(u"b")},
                     {integer(10), text(u"c")},
                     {Value{}, text(u"d")},
                     {integer(5), text(u"e")},
                     {Value{}, text(u"f")}}};
        cases.push_back({"AutoNumberFillsNullsAfterTheHighestNumber",
                         {t},
                         {{{integer(1), text(u"a")},
                           {integer(2), text(u"b")},
                           {integer(10), text(u"c")},
                           {integer(11), text(u"d")},
                           {integer(5), text(u"e")},
                           {integer(12), text(u"f")}}},
                         ""});
    }

    {
        // Over 512 data pages: the page-referencing usage map. The next table's pages all lie
        // past page 512: an inline map that starts there. The last table has no rows at all.
        TableSpec big{u"big", {column(u"N", ColumnType::Long), textColumn(u"Title", 255)}, {}};
        for (int i = 0; i < 12000; ++i) {
            big.rows.push_back({integer(i), text(u"row " + text::fromUtf8(std::to_string(i)) +
                                                 u" " + repeat(u"پ", 100 + i % 50))});
        }
        TableSpec after{u"after", {textColumn(u"Name", 20)}, {{text(u"one")}, {text(u"two")}}};
        TableSpec empty{u"nothing", {column(u"N", ColumnType::Long)}, {}};
        cases.push_back({"ManyDataPagesThenSmallAndEmptyTables", {big, after, empty}, {}, ""});
    }

    {
        // More usage map rows than one page holds, and a catalogue over several pages.
        std::vector<TableSpec> tables;
        for (int i = 0; i < 80; ++i) {
            tables.push_back({u"table_" + text::fromUtf8(std::to_string(i)),
                              {column(u"N", ColumnType::Long), memoColumn(u"Note")},
                              {{integer(i), text(u"note")}}});
        }
        cases.push_back({"ManyTables", tables, {}, ""});
    }

    {
        // 255 columns with long names: a definition over several pages, a 32-byte null mask.
        TableSpec wide{u"wide", {}, {}};
        std::vector<Value> first;
        std::vector<Value> second;
        for (int i = 0; i < 255; ++i) {
            const std::u16string name =
                u"column_" + text::fromUtf8(std::to_string(i)) + u"_" + repeat(u"n", 50);
            if (i % 3 == 0) {
                wide.columns.push_back(textColumn(name, 5));
                first.push_back(text(u"t"));
            } else if (i % 3 == 1) {
                wide.columns.push_back(column(name, ColumnType::Long));
                first.push_back(integer(i));
            } else {
                wide.columns.push_back(column(name, ColumnType::Boolean));
                first.emplace_back(true);
            }
            if (i % 3 == 2) {
                second.emplace_back(false);
            } else {
                second.emplace_back();
            }
        }
        wide.rows = {first, second};
        cases.push_back({"TwoHundredFiftyFiveColumns", {wide}, {}, ""});
    }
    cases.push_back({"NoTablesAtAll", {}, {}, ""});
    cases.push_back({"RandomTablesThatMdbtoolsPrintsRight", {}, {}, "", 20261231, true});
    cases.push_back(
        {"RandomTablesOverEveryRange",
         {},
         {},
         "mdbtools 1.0.0 misprints their empty texts, emoji and dates before 1899 or after 2700",
         7,
         false});

    cases.push_back({"OnlyYesNoColumnsNoVariablePart",
                     {{u"flags",
                       {column(u"A", ColumnType::Boolean), column(u"B", ColumnType::Boolean)},
                       {{Value{true}, Value{false}}, {Value{false}, Value{true}}}}},
                     {},
                     ""});
    return cases;
}

// What a reader gives back for a written value: a Single keeps float precision.
Value stored(const ColumnSpec& c, const Value& v) {
    if (c.type == ColumnType::Single && std::holds_alternative<double>(v)) {
        return Value{static_cast<double>(static_cast<float>(std::get<double>(v)))};
    }
    return v;
}

const Rows& expectedRows(const RoundTripCase& c, std::size_t table) {
    return c.expected.empty() ? c.tables[table].rows : c.expected[table];
}

std::string describe(const Value& v) {
    if (jet::isNull(v)) {
        return "null";
    }
    if (const auto* b = std::get_if<bool>(&v)) {
        return *b ? "true" : "false";
    }
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
        return std::to_string(*n);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        return buffer;
    }
    if (const auto* m = std::get_if<jet::Currency>(&v)) {
        return "currency " + std::to_string(m->scaled);
    }
    if (const auto* t = std::get_if<jet::DateTime>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "date %.17g", t->days);
        return buffer;
    }
    if (const auto* s = std::get_if<std::u16string>(&v)) {
        const std::string u = text::toUtf8(*s);
        return "\"" +
               (u.size() > 80 ? u.substr(0, 80) + "...(" + std::to_string(u.size()) + ")" : u) +
               "\"";
    }
    return "other";
}

// The decimal form mdb-reader gives a Currency: always four places, "-12.5000".
std::string currencyText(std::int64_t scaled) {
    const bool negative = scaled < 0;
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(scaled) + 1 : static_cast<std::uint64_t>(scaled);
    std::string fraction = std::to_string(magnitude % 10000);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

// A Date/Time as mdb-reader gives it, milliseconds since 1970. It reads the stored number as
// a plain count of days, also before 1899-12-30, where Jet counts the time of day forward from
// midnight (-1.25 is 1899-12-29 06:00 to Jet, 1899-12-28 18:00 to mdb-reader). Our reader
// applies Jet's rule, and the round trip through it checks that the number is kept exactly.
double mdbReaderMilliseconds(double days) {
    return (days - 25569.0) * 86400000.0;
}

std::string mismatch(const RoundTripCase& c, std::size_t table, std::size_t row, std::size_t col) {
    return c.name + ": table " + text::toUtf8(c.tables[table].name) + ", row " +
           std::to_string(row + 1) + ", column " + text::toUtf8(c.tables[table].columns[col].name);
}

class WriterRoundTrip : public ::testing::TestWithParam<SharedCase> {
protected:
    void SetUp() override {
        m_case = *GetParam();
        if (m_case.randomSeed != 0) {
            m_case.tables = randomTables(m_case.randomSeed, m_case.randomForMdbtools);
        }
        jet::Writer writer;
        for (const TableSpec& t : m_case.tables) {
            writer.addTable(t);
        }
        m_bytes = writer.build();
    }

    std::filesystem::path writeTemporary() {
        m_file = jettest::uniqueTemporaryPath(".mdb");
        readertest::writeFile(m_file, m_bytes);
        return m_file;
    }

    void TearDown() override {
        if (!m_file.empty()) {
            std::error_code ignored;
            std::filesystem::remove(m_file, ignored);
        }
    }

    RoundTripCase m_case;
    std::vector<std::uint8_t> m_bytes;
    std::filesystem::path m_file;
};

TEST_P(WriterRoundTrip, OurReaderReadsBackEveryValue) {
    const RoundTripCase& c = m_case;
    const jet::Database db = jet::Database::fromBytes(m_bytes);
    EXPECT_EQ(db.jetVersion(), 4);
    std::vector<std::u16string> names;
    for (const TableSpec& t : c.tables) {
        names.push_back(t.name);
    }
    ASSERT_EQ(db.tableNames(), names);
    for (std::size_t t = 0; t < c.tables.size(); ++t) {
        const TableSpec& spec = c.tables[t];
        const jet::Table table = db.table(spec.name);
        ASSERT_EQ(table.columns().size(), spec.columns.size());
        for (std::size_t k = 0; k < spec.columns.size(); ++k) {
            const jet::Column& got = table.columns()[k];
            EXPECT_EQ(got.name, spec.columns[k].name);
            EXPECT_EQ(got.type, spec.columns[k].type);
            EXPECT_EQ(got.autoNumber, spec.columns[k].autoNumber);
            if (spec.columns[k].type == ColumnType::Text) {
                EXPECT_EQ(got.size, 2 * spec.columns[k].textLength);
            }
        }
        const Rows& rows = expectedRows(c, t);
        EXPECT_EQ(table.storedRowCount(), rows.size());
        jet::RowCursor cursor = table.rows();
        std::size_t r = 0;
        while (cursor.next()) {
            ASSERT_LT(r, rows.size()) << c.name << ": more rows than written";
            const std::vector<Value> values = cursor.values();
            ASSERT_EQ(values.size(), spec.columns.size());
            for (std::size_t k = 0; k < values.size(); ++k) {
                const Value want = stored(spec.columns[k], rows[r][k]);
                EXPECT_TRUE(values[k] == want)
                    << mismatch(c, t, r, k) << ": wrote " << describe(want) << ", read "
                    << describe(values[k]);
            }
            ++r;
        }
        EXPECT_EQ(r, rows.size()) << c.name << ": table " << text::toUtf8(spec.name);
    }
}

// Whether mdb-reader's JSON value is the value written; empty when it is, else what it is.
std::optional<std::string> jsonDiffers(const Value& v, const nlohmann::json& got) {
    bool same = false;
    if (jet::isNull(v)) {
        same = got.is_null();
    } else if (const auto* b = std::get_if<bool>(&v)) {
        same = got.is_boolean() && got.get<bool>() == *b;
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        same = got.is_number_integer() && got.get<std::int64_t>() == *n;
    } else if (const auto* d = std::get_if<double>(&v)) {
        same = got.is_number() && got.get<double>() == *d;
    } else if (const auto* m = std::get_if<jet::Currency>(&v)) {
        same = got.is_string() && got.get<std::string>() == currencyText(m->scaled);
    } else if (const auto* t = std::get_if<jet::DateTime>(&v)) {
        same =
            got.is_number() && std::fabs(got.get<double>() - mdbReaderMilliseconds(t->days)) <= 1.0;
    } else if (const auto* s = std::get_if<std::u16string>(&v)) {
        same = got.is_string() && got.get<std::string>() == text::toUtf8(*s);
    }
    if (same) {
        return std::nullopt;
    }
    const std::string dump = got.dump();
    return dump.size() > 100 ? dump.substr(0, 100) + "..." : dump;
}

std::filesystem::path oracleDir() {
    return std::filesystem::path(PAPERDESK_ORACLE_DIR);
}

TEST_P(WriterRoundTrip, MdbReaderReadsBackEveryValue) {
    if (!std::filesystem::exists(oracleDir() / "node_modules" / "mdb-reader")) {
        PAPERDESK_SKIP_ABSENT(Tool) << "mdb-reader is not installed (npm ci --prefix tests/oracle)";
    }
    int status = -1;
    readertest::run("node --version", &status);
    if (status != 0) {
        PAPERDESK_SKIP_ABSENT(Tool) << "node does not run here";
    }
    const RoundTripCase& c = m_case;
    const std::filesystem::path file = writeTemporary();
    const std::string out =
        readertest::run("node " + readertest::shellQuote((oracleDir() / "dump.mjs").string()) +
                            " " + readertest::shellQuote(file.string()),
                        &status);
    ASSERT_EQ(status, 0) << out.substr(0, 2000);
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> expectedNames;
    for (const TableSpec& t : c.tables) {
        expectedNames.push_back(text::toUtf8(t.name));
    }
    ASSERT_EQ(nlohmann::json::parse(line).get<std::vector<std::string>>(), expectedNames);

    for (std::size_t t = 0; t < c.tables.size(); ++t) {
        const TableSpec& spec = c.tables[t];
        ASSERT_TRUE(std::getline(lines, line));
        const nlohmann::json header = nlohmann::json::parse(line);
        ASSERT_EQ(header.at("table").get<std::string>(), text::toUtf8(spec.name));
        const nlohmann::json& columns = header.at("columns");
        ASSERT_EQ(columns.size(), spec.columns.size());
        for (std::size_t k = 0; k < spec.columns.size(); ++k) {
            EXPECT_EQ(columns[k][0].get<std::string>(), text::toUtf8(spec.columns[k].name));
        }
        const Rows& rows = expectedRows(c, t);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_TRUE(std::getline(lines, line)) << mismatch(c, t, r, 0) << ": row missing";
            const nlohmann::json values = nlohmann::json::parse(line);
            ASSERT_TRUE(values.is_array()) << mismatch(c, t, r, 0) << ": row missing";
            ASSERT_EQ(values.size(), spec.columns.size());
            for (std::size_t k = 0; k < spec.columns.size(); ++k) {
                const Value want = stored(spec.columns[k], rows[r][k]);
                if (auto differs = jsonDiffers(want, values[k])) {
                    ADD_FAILURE() << mismatch(c, t, r, k) << ": wrote " << describe(want)
                                  << ", mdb-reader read " << *differs;
                }
            }
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << c.name << ": more rows than written: " << line;
}

bool closeTo(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// mdb-export prints numbers in its own precision (16 digits for a Double, fewer for a Single),
// Currency through a double, and dates to the second.
std::optional<std::string> exportDiffers(const Value& v, const std::string* got) {
    bool same = false;
    if (jet::isNull(v)) {
        same = got == nullptr;
    } else if (got == nullptr) {
        same = false;
    } else if (const auto* b = std::get_if<bool>(&v)) {
        same = *got == (*b ? "1" : "0");
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        same = *got == std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        same = closeTo(std::strtod(got->c_str(), nullptr), *d, 1e-6);
    } else if (const auto* m = std::get_if<jet::Currency>(&v)) {
        same = closeTo(std::strtod(got->c_str(), nullptr), static_cast<double>(m->scaled) / 1e4,
                       1e-12);
    } else if (const auto* t = std::get_if<jet::DateTime>(&v)) {
        const auto civil = jet::civilFromDays(t->days + 0.5 / 86400.0);
        char buffer[64] = {};
        if (civil) {
            std::snprintf(buffer, sizeof buffer, "%04" PRId64 "-%02d-%02d %02d:%02d:%02d",
                          civil->year, civil->month, civil->day, civil->hour, civil->minute,
                          civil->second);
        }
        same = *got == buffer;
    } else if (const auto* s = std::get_if<std::u16string>(&v)) {
        same = *got == text::toUtf8(*s);
    }
    if (same) {
        return std::nullopt;
    }
    if (got == nullptr) {
        return std::string("null");
    }
    return got->size() > 100 ? got->substr(0, 100) + "..." : *got;
}

TEST_P(WriterRoundTrip, MdbExportReadsBackEveryValue) {
    const RoundTripCase& c = m_case;
    if (!c.mdbExportFault.empty()) {
        GTEST_SKIP() << c.mdbExportFault << "; mdb-reader and our reader check these values";
    }
    int status = -1;
    readertest::run("mdb-export --version >/dev/null 2>&1", &status);
    if (status != 0) {
        PAPERDESK_SKIP_ABSENT(Tool) << "mdb-export is not on PATH";
    }
    const std::filesystem::path file = writeTemporary();
    const std::string nullMark = "\x02NULL\x02";
    for (std::size_t t = 0; t < c.tables.size(); ++t) {
        const TableSpec& spec = c.tables[t];
        const std::string out = readertest::run(
            "mdb-export -H -Q -d '\x1f' -R '\x1e' -0 " + readertest::shellQuote(nullMark) +
                " -T '%Y-%m-%d %H:%M:%S' " + readertest::shellQuote(file.string()) + " " +
                readertest::shellQuote(text::toUtf8(spec.name)),
            &status);
        ASSERT_EQ(status, 0) << out.substr(0, 2000);
        const Rows& rows = expectedRows(c, t);
        std::size_t r = 0;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = std::min(out.find('\x1e', start), out.size());
            const std::string line = out.substr(start, end - start);
            start = end + 1;
            ASSERT_LT(r, rows.size()) << c.name << ": more rows than written";
            std::vector<std::string> fields;
            std::size_t from = 0;
            for (;;) {
                const std::size_t sep = line.find('\x1f', from);
                fields.push_back(line.substr(from, sep - from));
                if (sep == std::string::npos) {
                    break;
                }
                from = sep + 1;
            }
            ASSERT_EQ(fields.size(), spec.columns.size()) << c.name << ", row " << r + 1;
            for (std::size_t k = 0; k < spec.columns.size(); ++k) {
                const Value want = stored(spec.columns[k], rows[r][k]);
                const std::string* got = fields[k] == nullMark ? nullptr : &fields[k];
                if (auto differs = exportDiffers(want, got)) {
                    ADD_FAILURE() << mismatch(c, t, r, k) << ": wrote " << describe(want)
                                  << ", mdb-export printed " << *differs;
                }
            }
            ++r;
        }
        EXPECT_EQ(r, rows.size()) << c.name << ": table " << text::toUtf8(spec.name);
    }
}

std::vector<SharedCase> sharedRoundTripCases() {
    std::vector<SharedCase> shared;
    for (RoundTripCase& c : roundTripCases()) {
        shared.push_back(std::make_shared<const RoundTripCase>(std::move(c)));
    }
    return shared;
}

INSTANTIATE_TEST_SUITE_P(Tables, WriterRoundTrip, ::testing::ValuesIn(sharedRoundTripCases()),
                         [](const ::testing::TestParamInfo<SharedCase>& info) {
                             return info.param->name;
                         });

} // namespace
