// The real Jet files of the shared samples, read by our reader and by mdb-export.

#include "ReaderTestSupport.h"

#include <algorithm>
#include <set>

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
    return jet::toUtf8(table.name()) + " row " + std::to_string(row) + " column " +
           jet::toUtf8(table.columns()[col].name) + ": " + diff;
}

// Where our row agrees with mdb-export's in every cell: empty; else the first difference.
std::string compareRow(const jet::Table& table, const std::vector<jet::Value>& ours,
                       const CsvRow& theirs, std::size_t rowNumber) {
    if (theirs.size() != ours.size()) {
        return jet::toUtf8(table.name()) + " row " + std::to_string(rowNumber) + ": " +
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

class ReaderSamples : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ReaderSamples, ReadsEveryTableAsMdbExportDoes) {
    if (!readertest::haveMdbExport()) {
        GTEST_SKIP() << "mdb-export (Debian mdbtools) is not installed";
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
        names.push_back(jet::toUtf8(n));
    }
    if (anyOrder) { // the catalogue's own rows have moved too
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
    }
    EXPECT_EQ(names, expectedNames);

    for (const auto& name : db.tableNames()) {
        SCOPED_TRACE(jet::toUtf8(name));
        const jet::Table table = db.table(name);
        int status = 0;
        const auto exported = readertest::mdbExport(file, jet::toUtf8(name), &status);
        ASSERT_EQ(status, 0) << "mdb-export failed";
        ASSERT_FALSE(exported.empty());
        // Header: the column names in order.
        ASSERT_EQ(exported[0].size(), table.columns().size());
        for (std::size_t c = 0; c < table.columns().size(); ++c) {
            EXPECT_EQ(jet::toUtf8(table.columns()[c].name), exported[0][c].text);
        }
        std::vector<CsvRow> theirs(exported.begin() + 1, exported.end());
        std::vector<std::vector<jet::Value>> ours;
        auto rows = table.rows();
        while (rows.next()) {
            ours.push_back(rows.values());
        }
        ASSERT_EQ(ours.size(), theirs.size());
        RecordProperty(jet::toUtf8(name) + "_rows", static_cast<int>(ours.size()));
        if (!anyOrder) {
            for (std::size_t r = 0; r < ours.size(); ++r) {
                const std::string diff = compareRow(table, ours[r], theirs[r], r);
                EXPECT_EQ(diff, "");
            }
            continue;
        }
        std::vector<bool> used(theirs.size(), false);
        for (std::size_t r = 0; r < ours.size(); ++r) {
            bool found = false;
            for (std::size_t t = 0; t < theirs.size() && !found; ++t) {
                if (!used[t] && compareRow(table, ours[r], theirs[t], r).empty()) {
                    used[t] = found = true;
                }
            }
            EXPECT_TRUE(found) << "row " << r << " has no match in mdb-export's output";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, ReaderSamples, ::testing::ValuesIn(sampleFiles()), [](const auto& info) {
        std::string name = info.param.stem().string();
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReaderSamples);

TEST(ReaderSampleDetails, MovedRowsAreReadWhereTheyStand) {
    const auto file = readertest::samplesDir() / "jackcess_overflowTestV2000.mdb";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "shared samples absent";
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
                name = jet::toUtf8(text.substr(0, 4));
                break;
            }
        }
        order.push_back(name);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"row1", "row2", "row3", "row4", "row5", "row6", "row7"}));
}

} // namespace
