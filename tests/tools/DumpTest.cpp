// The dump of a table that spans many data pages: every row once, in storage order, with CSV
// quoting wherever a text needs it, however the rows are split between threads; and a damaged
// one stops with its error.

#include "JetFixture.h"
#include "ToolRun.h"
#include "ValueText.h"

#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// A CSV field as RFC 4180 writes it, one character at a time: the reference.
std::string csvField(const std::string& utf8) {
    const bool quote = utf8.empty() || utf8.find_first_of(",\"\r\n") != std::string::npos;
    if (!quote) {
        return utf8;
    }
    std::string out = "\"";
    for (char c : utf8) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

TEST(Dump, ManyPagesGiveEveryRowInOrderQuotedAsNeeded) {
    // Texts that need quoting with the reason at every place of an eight-byte word.
    std::vector<std::string> texts = {"",
                                      "plain",
                                      "a,b",
                                      "line\nbreak",
                                      "cr\rhere",
                                      "say \"hi\"",
                                      "\"",
                                      "فارسی، با ویرگول",
                                      "یادگیری عمیق"};
    for (std::size_t at = 0; at < 17; ++at) {
        for (const char special : {',', '"', '\n', '\r'}) {
            std::string text(17, 'x');
            text[at] = special;
            texts.push_back(text);
        }
    }
    jet::TableSpec spec{u"t",
                        {jettest::column(u"n", jet::ColumnType::Long),
                         jettest::column(u"t", jet::ColumnType::Text)},
                        {}};
    std::string expected = "n,t\r\n";
    constexpr std::int64_t kRows = 20000; // the pages of several blocks
    for (std::int64_t i = 0; i < kRows; ++i) {
        const std::size_t pick = static_cast<std::size_t>(i) % (texts.size() + 1);
        expected += std::to_string(i) + ",";
        if (pick == texts.size()) {
            spec.rows.push_back({i, std::monostate{}}); // null: an empty unquoted field
        } else {
            const std::string& text = texts[pick];
            spec.rows.push_back({i, text::fromUtf8(text)});
            expected += csvField(text);
        }
        expected += "\r\n";
    }
    const jettest::TemporaryDatabase file({spec});
    const auto dumped =
        tooltest::runTool({"dump", file.path().string(), "--table", "t", "--format", "csv"});
    EXPECT_EQ(dumped.code, 0);
    const std::string& csv = dumped.out;
    EXPECT_EQ(csv.size(), expected.size());
    EXPECT_TRUE(csv == expected); // not printed: megabytes
    // The first difference, if any, small enough to read.
    const auto diff = std::mismatch(csv.begin(), csv.end(), expected.begin(), expected.end());
    if (diff.first != csv.end()) {
        const auto at = static_cast<std::size_t>(diff.first - csv.begin());
        ADD_FAILURE() << "first difference at byte " << at << ": got '" << csv.substr(at, 40)
                      << "', expected '" << expected.substr(at, 40) << "'";
    }
}

// Numbers are written as std::to_string writes them, the ends of the range included.
TEST(Dump, IntegersAsToStringWritesThem) {
    using Limits = std::numeric_limits<std::int64_t>;
    const std::int64_t numbers[] = {
        Limits::min(), Limits::min() + 1, -2147483648,  -10, -9, -1, 0, 1, 9, 10, 99,
        100,           2147483647,        Limits::max()};
    for (const std::int64_t n : numbers) {
        std::string out = "x";
        cataloguetool::appendInteger(out, n);
        EXPECT_EQ(out, "x" + std::to_string(n));
    }
}

// Rows whose memos all lead to the first row's long-value rows, over the blocks of several
// threads: the dump stops with the damage, having written less than the file holds, not the
// first memo once a row (here 12 MB; gigabytes from a file of some MB).
TEST(Dump, ALongValueSharedByManyRowsStopsTheDump) {
    jet::TableSpec spec{u"articles",
                        {jettest::column(u"title", jet::ColumnType::Text),
                         jettest::column(u"aut", jet::ColumnType::Memo)},
                        {}};
    for (int i = 0; i < 600; ++i) {
        spec.rows.push_back(
            {std::u16string(250, u'پ'), std::u16string(i == 0 ? 10000 : 100, u'ب')});
    }
    const jettest::TemporaryDatabase file({spec});
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(file.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(jettest::shareFirstLongValue(bytes), spec.rows.size());
    {
        std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    for (const char* format : {"csv", "jsonl"}) {
        SCOPED_TRACE(format);
        const auto dumped = tooltest::runTool({"dump", file.path().string(), "--format", format});
        EXPECT_EQ(dumped.code, 1);
        EXPECT_LT(dumped.out.size(), bytes.size());
        EXPECT_EQ(
            dumped.err.rfind("paperdesk-catalogue: " + file.path().string() + ": damaged row ", 0),
            0u)
            << dumped.err;
        EXPECT_NE(dumped.err.find("of table articles: damaged long value: row "), std::string::npos)
            << dumped.err;
    }
}

} // namespace
