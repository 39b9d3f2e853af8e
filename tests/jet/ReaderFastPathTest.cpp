// The reader's allocation-free text reads and its page-range cursors give what the plain reads
// give.

#include "JetFixture.h"

#include "jet/Database.h"
#include "jet/Jet4Text.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jet::ColumnType;

// Texts that take every path of the conversions: ASCII runs longer than eight bytes, Latin-1
// letters, Persian (also in blocks of eight units at every offset), switches between one- and
// two-byte characters, characters whose low byte is zero, characters of three UTF-8 bytes,
// surrogate pairs and surrogates without their partner.
const std::vector<std::u16string>& texts() {
    static const std::vector<std::u16string> list = {
        u"",
        u"a",
        u"plain ASCII text longer than eight bytes, with, commas",
        u"Müller, Ångström: naïve café",
        u"یادگیری عمیق در پردازش زبان فارسی",
        u"deep learning یادگیری عمیق 2024 and more ASCII after it",
        u"\u0600\u0700\u0100 low zero bytes",
        u"بهینه\u200cسازی € 中文 three-byte characters between two-byte ones",
        u"emoji \U0001F600 in text \U0001F4DA",
        std::u16string(u"lone high \xD800 here") + u"!",
        std::u16string(u"lone low \xDC00 here"),
        std::u16string(u"high at the end \xD83D"),
        std::u16string(300, u'x') + u"ی",
    };
    static const std::vector<std::u16string> all = [] {
        std::vector<std::u16string> texts = list;
        // Text converted eight and sixteen units at a time: each boundary character (ASCII
        // below 64 and not, the last of one and two UTF-8 bytes, the first of three) at every
        // place in a block of sixteen, among Persian letters and spaces.
        const std::u16string mixed = u"یادگیری عمیق, \"نقل\"\n\r\x7F\x80\u07FF\u0800 در 12 زبان\t";
        for (std::size_t shift = 0; shift < 16; ++shift) {
            texts.push_back(std::u16string(shift, u'ی') + mixed + mixed);
        }
        return texts;
    }();
    return all;
}

// Bit c for each character c below 64 that text holds.
std::uint64_t charactersBelow64(const std::u16string& text) {
    std::uint64_t seen = 0;
    for (const char16_t c : text) {
        seen |= c < 64 ? std::uint64_t{1} << c : 0;
    }
    return seen;
}

TEST(ReaderFastPath, TextReadsAgreeWithValue) {
    for (const bool compress : {true, false}) {
        for (const ColumnType type : {ColumnType::Text, ColumnType::Memo}) {
            auto textColumn = jettest::column(u"t", type);
            textColumn.compressUnicode = compress;
            jet::TableSpec spec{u"t", {jettest::column(u"n", ColumnType::Long), textColumn}, {}};
            std::int64_t n = 0;
            for (const auto& text : texts()) {
                if (type == ColumnType::Text && text.size() > 255) {
                    continue;
                }
                spec.rows.push_back({n++, text});
            }
            spec.rows.push_back({n++, std::monostate{}});
            const jettest::TemporaryDatabase file({spec});
            const auto db = jet::Database::open(file.path().string());
            const jet::Table table = db.table(u"t");
            jet::RowCursor rows = table.rows();
            std::size_t count = 0;
            std::u16string scratch; // shared by all rows: long texts come before short ones
            while (rows.next()) {
                SCOPED_TRACE("compressed " + std::to_string(compress) + ", memo " +
                             std::to_string(type == ColumnType::Memo) + ", row " +
                             std::to_string(count));
                ++count;
                const jet::Value value = rows.value(1);
                std::string utf8 = "kept";
                std::u16string utf16 = u"kept";
                if (jet::isNull(value)) {
                    EXPECT_FALSE(rows.appendTextUtf8(1, utf8));
                    EXPECT_FALSE(rows.appendText(1, utf16));
                    EXPECT_FALSE(rows.text(1, scratch).has_value());
                    EXPECT_EQ(utf8, "kept");
                    EXPECT_EQ(utf16, u"kept");
                    continue;
                }
                const auto& text = std::get<std::u16string>(value);
                std::uint64_t seen = 0;
                ASSERT_TRUE(rows.appendTextUtf8(1, utf8, &seen));
                ASSERT_TRUE(rows.appendText(1, utf16));
                EXPECT_EQ(utf8, "kept" + text::toUtf8(text));
                EXPECT_EQ(seen, charactersBelow64(text));
                EXPECT_EQ(utf16, u"kept" + text);
                const auto view = rows.text(1, scratch);
                ASSERT_TRUE(view.has_value());
                EXPECT_EQ(*view, text);
            }
            EXPECT_EQ(count, spec.rows.size());
        }
    }
}

// Every way of converting UTF-16 (those this processor has) gives the same bytes, whichever
// one the reader takes here.
TEST(ReaderFastPath, Utf8ConversionsAgree) {
    using jet::detail::Utf16Path;
    for (const auto& text : texts()) {
        for (const bool compress : {true, false}) {
            jet::Bytes stored;
            jet::detail::encodeJet4Text(text, compress, stored);
            for (const auto path : {Utf16Path::Plain, Utf16Path::Ssse3, Utf16Path::Avx2}) {
                SCOPED_TRACE(text::toUtf8(text) + ", compressed " + std::to_string(compress) +
                             ", path " + std::to_string(static_cast<int>(path)));
                std::string utf8 = "kept";
                const std::uint64_t seen =
                    jet::detail::appendJet4TextUtf8(stored.data(), stored.size(), utf8, path);
                EXPECT_EQ(utf8, "kept" + text::toUtf8(text));
                EXPECT_EQ(seen, charactersBelow64(text));
            }
        }
    }
}

TEST(ReaderFastPath, PageRangesTogetherGiveEveryRowInOrder) {
    jet::TableSpec spec{
        u"t",
        {jettest::column(u"n", ColumnType::Long), jettest::column(u"t", ColumnType::Text)},
        {}};
    for (std::int64_t i = 0; i < 3000; ++i) {
        spec.rows.push_back({i, u"row " + std::u16string(static_cast<std::size_t>(i % 90), u'ی')});
    }
    const jettest::TemporaryDatabase file({spec});
    const auto db = jet::Database::open(file.path().string());
    const jet::Table table = db.table(u"t");
    const std::size_t pages = table.dataPageCount();
    ASSERT_GT(pages, 10u);
    for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{7}, pages}) {
        SCOPED_TRACE("pages per range " + std::to_string(step));
        std::int64_t expected = 0;
        for (std::size_t first = 0; first < pages + step; first += step) {
            jet::RowCursor rows = table.rows(first, first + step);
            while (rows.next()) {
                EXPECT_EQ(std::get<std::int64_t>(rows.value(0)), expected);
                ++expected;
            }
        }
        EXPECT_EQ(expected, 3000);
    }
    // A range past the end, or empty, has no rows.
    EXPECT_FALSE(table.rows(pages, pages + 5).next());
    EXPECT_FALSE(table.rows(4, 2).next());
}

} // namespace
