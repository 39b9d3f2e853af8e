// The real Jet files of the shared samples, read by our reader and by mdb-export.

#include "Absent.h"
#include "ReaderTestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using readertest::CsvRow;

std::vector<std::filesystem::path> sampleFiles() {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(readertest::samplesDir())) {
        return files;
    }
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(readertest::samplesDir())) {
        if (entry.path().extension() == ".mdb") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// mdbtools 1.0.0 lists a moved row where its new copy lives, not where the row stands; in these
// files the rows are compared regardless of order, and the order is checked on its own below.
const std::set<std::string> kMovedRowFiles = {"jackcess_overflowTestV2000.mdb", "nwind.mdb"};

std::string describe(const jet::Table& table, std::size_t row, std::size_t col,
                     const std::string& diff) {
    return text::toUtf8(table.name()) + " row " + std::to_string(row) + " column " +
           text::toUtf8(table.columns()[col].name) + ": " + diff;
}

// Where our row agrees with mdb-export's in every cell: empty; else the first difference.
std::string compareRow(const jet::Table& table, const std::vector<jet::Value>& ours,
                       const CsvRow& theirs, std::size_t rowNumber) {
    if (theirs.size() != ours.size()) {
        return text::toUtf8(table.name()) + " row " + std::to_string(rowNumber) + ": " +
               std::to_string(ours.size()) + " values, mdb-export " + std::to_string(theirs.size());
    }
    for (std::size_t c = 0; c < ours.size(); ++c) {
        const std::string diff = readertest::compareCell(table.columns()[c], ours[c], theirs[c]);
        if (!diff.empty()) {
            return describe(table, rowNumber, c, diff);
        }
    }
    return "";
}

// Our rows against an oracle's: in order, or, in files with moved rows, each of ours against
// some row of theirs not matched yet. diff(r, theirs) says how row r differs ("" when not).
template <typename Row, typename Diff>
void expectSameRows(std::size_t count, const std::vector<Row>& theirs, bool anyOrder,
                    const char* oracle, Diff diff) {
    ASSERT_EQ(count, theirs.size()) << "rows read by " << oracle;
    std::vector<bool> used(theirs.size(), false);
    for (std::size_t r = 0; r < count; ++r) {
        if (!anyOrder) {
            EXPECT_EQ(diff(r, theirs[r]), "");
            continue;
        }
        bool found = false;
        for (std::size_t k = 0; k < theirs.size() && !found; ++k) {
            if (!used[k] && diff(r, theirs[k]).empty()) {
                used[k] = found = true;
            }
        }
        EXPECT_TRUE(found) << "row " << r << " has no match in " << oracle << "'s output";
    }
}

std::string sampleTestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
    std::string name = info.param.stem().string();
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class ReaderSamples : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ReaderSamples, ReadsEveryTableAsMdbExportDoes) {
    if (!readertest::haveMdbExport()) {
        PAPERDESK_SKIP_ABSENT(Tool) << "mdb-export (Debian mdbtools) is not installed";
    }
    const auto& file = GetParam();
    const bool anyOrder = kMovedRowFiles.count(file.filename().string()) > 0;
    const jet::Database db = jet::Database::open(file.string());

    // The user tables, in catalogue order, as mdb-tables lists them.
    std::vector<std::string> expectedNames;
    {
        std::string out = readertest::run("mdb-tables -1 " + readertest::shellQuote(file.string()));
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            expectedNames.push_back(out.substr(start, end - start));
            start = end == std::string::npos ? out.size() : end + 1;
        }
    }
    std::vector<std::string> names;
    for (const auto& n : db.tableNames()) {
        names.push_back(text::toUtf8(n));
    }
    if (anyOrder) { // the catalogue's own rows have moved too
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
    }
    EXPECT_EQ(names, expectedNames);

    for (const auto& name : db.tableNames()) {
        SCOPED_TRACE(text::toUtf8(name));
        const jet::Table table = db.table(name);
        int status = 0;
        const auto exported = readertest::mdbExport(file, text::toUtf8(name), &status);
        ASSERT_EQ(status, 0) << "mdb-export failed";
        ASSERT_FALSE(exported.empty());
        // Header: the column names in order.
        ASSERT_EQ(exported[0].size(), table.columns().size());
        for (std::size_t c = 0; c < table.columns().size(); ++c) {
            EXPECT_EQ(text::toUtf8(table.columns()[c].name), exported[0][c].text);
        }
        std::vector<CsvRow> theirs(exported.begin() + 1, exported.end());
        std::vector<std::vector<jet::Value>> ours;
        auto rows = table.rows();
        while (rows.next()) {
            ours.push_back(rows.values());
        }
        RecordProperty(text::toUtf8(name) + "_rows", static_cast<int>(ours.size()));
        expectSameRows(
            ours.size(), theirs, anyOrder, "mdb-export",
            [&](std::size_t r, const CsvRow& row) { return compareRow(table, ours[r], row, r); });
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, ReaderSamples, ::testing::ValuesIn(sampleFiles()), sampleTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReaderSamples);

TEST(ReaderSampleDetails, MovedRowsAreReadWhereTheyStand) {
    const auto file = readertest::samplesDir() / "jackcess_overflowTestV2000.mdb";
    if (!std::filesystem::exists(file)) {
        PAPERDESK_SKIP_ABSENT(Samples) << "shared samples absent";
    }
    const auto table = jet::Database::open(file.string()).table(u"Table1");
    // Each row's cells start with its name ("row3col3"). Rows 3 and 5 were moved to overflow
    // pages; the slots that point there keep their place in the order.
    std::vector<std::string> order;
    auto rows = table.rows();
    std::u16string text;
    while (rows.next()) {
        std::string name = "?";
        for (std::size_t c = 0; c < table.columns().size(); ++c) {
            if (rows.readText(c, text)) {
                name = text::toUtf8(text.substr(0, 4));
                break;
            }
        }
        order.push_back(name);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"row1", "row2", "row3", "row4", "row5", "row6", "row7"}));
}

} // namespace

namespace {

// npm's mdb-reader (tests/oracle) reads what mdbtools 1.0.0 prints wrongly: empty text,
// characters beyond the BMP, dates before 1900 and after 2700. Every text, number, Yes/No and
// date is compared with it too.
std::string differsFromMdbReader(const jet::Column& column, const jet::Value& v,
                                 const nlohmann::json& j) {
    if (jet::isNull(v)) {
        return j.is_null() ? "" : "null, mdb-reader " + j.dump();
    }
    if (const auto* s = std::get_if<std::u16string>(&v)) {
        return j.is_string() && j.get<std::string>() == text::toUtf8(*s)
                   ? ""
                   : "'" + text::toUtf8(*s) + "', mdb-reader " + j.dump();
    }
    if (const auto* b = std::get_if<bool>(&v)) {
        return j.is_boolean() && j.get<bool>() == *b ? "" : "Yes/No, mdb-reader " + j.dump();
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        return j.is_number_integer() && j.get<std::int64_t>() == *i
                   ? ""
                   : std::to_string(*i) + ", mdb-reader " + j.dump();
    }
    if (const auto* d = std::get_if<double>(&v)) {
        const double theirs = j.is_number() ? j.get<double>() : NAN;
        const bool same = column.type == jet::ColumnType::Single
                              ? static_cast<float>(theirs) == static_cast<float>(*d)
                              : std::fabs(theirs - *d) <= 1e-15 * std::max(1.0, std::fabs(*d));
        return same ? "" : std::to_string(*d) + ", mdb-reader " + j.dump();
    }
    if (const auto* dt = std::get_if<jet::DateTime>(&v)) {
        if (dt->days < 0 && dt->days != std::trunc(dt->days)) {
            return ""; // before 1899-12-30 with a time: the two count the fraction differently
        }
        const double ms = std::round((dt->days - 25569.0) * 86400000.0);
        return j.is_number() && std::fabs(j.get<double>() - ms) <= 1.0
                   ? ""
                   : std::to_string(ms) + " ms, mdb-reader " + j.dump();
    }
    if (const auto* bytes = std::get_if<jet::Bytes>(&v)) {
        std::string lower = readertest::hex(*bytes);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return j.is_string() && j.get<std::string>() == lower ? "" : "bytes differ";
    }
    return ""; // Currency and Decimal: mdb-export's comparison covers them
}

class ReaderSamplesMdbReader : public ReaderSamples {};

TEST_P(ReaderSamplesMdbReader, ReadsEveryTableAsMdbReaderDoes) {
    const auto oracle = std::filesystem::path(PAPERDESK_ORACLE_DIR);
    if (!std::filesystem::exists(oracle / "node_modules" / "mdb-reader")) {
        PAPERDESK_SKIP_ABSENT(Tool) << "mdb-reader is not installed (npm ci --prefix tests/oracle)";
    }
    const auto& file = GetParam();
    const bool anyOrder = kMovedRowFiles.count(file.filename().string()) > 0;
    int status = -1;
    const std::string out =
        readertest::run("node " + readertest::shellQuote((oracle / "dump.mjs").string()) + " " +
                            readertest::shellQuote(file.string()) + " 2>&1",
                        &status);
    ASSERT_EQ(status, 0) << out.substr(0, 2000);
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto names = nlohmann::json::parse(line).get<std::vector<std::string>>();
    const jet::Database db = jet::Database::open(file.string());
    ASSERT_EQ(names.size(), db.tableNames().size());
    for (std::size_t t = 0; t < names.size(); ++t) {
        SCOPED_TRACE(names[t]);
        ASSERT_TRUE(std::getline(lines, line));
        const auto header = nlohmann::json::parse(line);
        const jet::Table table = db.table(text::fromUtf8(header.at("table").get<std::string>()));
        ASSERT_EQ(header.at("columns").size(), table.columns().size());
        std::vector<nlohmann::json> theirs;
        std::streampos mark = lines.tellg();
        while (std::getline(lines, line) && !line.empty() && line[0] == '[') {
            theirs.push_back(nlohmann::json::parse(line));
            mark = lines.tellg();
        }
        lines.clear();
        lines.seekg(mark);
        std::vector<std::vector<jet::Value>> ours;
        auto rows = table.rows();
        while (rows.next()) {
            ours.push_back(rows.values());
        }
        expectSameRows(ours.size(), theirs, anyOrder, "mdb-reader",
                       [&](std::size_t r, const nlohmann::json& row) -> std::string {
                           for (std::size_t c = 0; c < table.columns().size(); ++c) {
                               const std::string d =
                                   differsFromMdbReader(table.columns()[c], ours[r][c], row[c]);
                               if (!d.empty()) {
                                   return describe(table, r, c, d);
                               }
                           }
                           return "";
                       });
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, ReaderSamplesMdbReader, ::testing::ValuesIn(sampleFiles()),
                         sampleTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReaderSamplesMdbReader);

} // namespace
