#include "text/Graphemes.h"
#include "Absent.h"
#include "text/Utf16.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Unicode's own test of text segmentation: every line a text whose code points stand between
// marks, "÷" for a boundary and "×" for none.
TEST(Graphemes, BoundariesAgreeWithUnicodesBreakTest) {
    std::ifstream in(PAPERDESK_UNICODE_DIR "/auxiliary/GraphemeBreakTest.txt");
    if (!in) {
        PAPERDESK_SKIP_ABSENT(Tool) << "GraphemeBreakTest.txt is not there";
    }
    std::size_t checked = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::u16string text;
        std::vector<std::size_t> expected;
        for (std::string field; fields >> field;) {
            if (field == "÷") {
                expected.push_back(text.size());
            } else if (field != "×") {
                const auto c = static_cast<char32_t>(std::stoul(field, nullptr, 16));
                text::appendUtf16(text, c);
            }
        }
        if (!text.empty()) {
            EXPECT_EQ(text::graphemeBoundaries(text), expected) << line;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500u);
}

TEST(Graphemes, PersianMarksStayWithTheirLetters) {
    struct BoundaryCase {
        std::u16string_view text;
        std::vector<std::size_t> boundaries;
    } const cases[] = {
        {u"", {0}},
        {u"ab", {0, 1, 2}},
        {u"مَن", {0, 2, 3}},                             // fatha after mim
        {u"می\u200Cشود", {0, 1, 3, 4, 5, 6}},           // the non-joiner stays with its letter
        {u"\U0001F1EE\U0001F1F7\U0001F1EE", {0, 4, 6}}, // a flag, then a lone indicator
        {std::u16string_view(u"a\xD800"
                             u"b",
                             3),
         {0, 1, 2, 3}}, // an unpaired surrogate
    };
    for (const BoundaryCase& c : cases) {
        EXPECT_EQ(text::graphemeBoundaries(c.text), c.boundaries);
    }
}

} // namespace
