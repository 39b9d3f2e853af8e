#include "search/Fold.h"
#include "Absent.h"

#include "Shown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FoldCase {
    std::u16string_view text;
    std::u32string_view folded;
};

TEST(Fold, EachRuleOfTheTable) {
    const FoldCase cases[] = {
        {u"ABC xyz", U"abc xyz"},
        {u"ΣΑΣ ς", U"σασ σ"},
        {u"ẞ", U"ß"},
        {u"\U00010400", U"\U00010428"}, // Deseret, outside the BMP
        {u"ي ى ی", U"ی ی ی"},
        {u"ك ک", U"ک ک"},
        {u"آ أ إ ٱ ا", U"ا ا ا ا ا"},
        {u"ة ۀ ه", U"ه ه ه"},
        {u"ؤ و", U"و و"},
        {u"۰۱۲۳۴۵۶۷۸۹", U"0123456789"},
        {u"٠١٢٣٤٥٦٧٨٩", U"0123456789"},
        {u"می\u200Cشود", U"میشود"},
        {u"کتـــاب", U"کتاب"},
        {u"مُحَمَّدٌ", U"محمد"},
        {u"\u064B\u064C\u064D\u064E\u064F\u0650\u0651\u0652\u0670", U""},
        {u"\uFE8E\uFE8D", U"اا"},   // final and isolated alef
        {u"\uFEDB\uFED9", U"کک"},   // kaf forms fold on to keheh
        {u"\uFB8E\uFB91", U"کک"},   // keheh forms
        {u"\uFEEF\uFEF1", U"یی"},   // alef maksura and yeh forms
        {u"\uFBFC\uFBFF", U"یی"},   // farsi yeh forms
        {u"\uFEF5\uFEFB", U"لالا"}, // lam-alef ligatures
        {u"\uFDF2", U"الله"},
        {u"\uFDFC", U"ریال"},
        {u"\uFE70\uFE71\uFC5E", U""}, // harakat forms, alone or on tatweel
        {u"پ چ ژ گ ئ", U"پ چ ژ گ ئ"}, // letters without a variant stay
        {u"0 % _ \" [ \\", U"0 % _ \" [ \\"},
        {u"\uFB00 \uFB01 \uFB02 \uFB03 \uFB04 \uFB05 \uFB06", U"ff fi fl ffi ffl st st"},
        {u"Ⅳ \u0132 \u2026 ℝℌ Ａ１", U"iv ij ... rh a1"}, // other compatibility forms
        {u"a\u00A0b\u2009c\u202Fd\u3000e", U"a b c d e"}, // the spaces of typesetting
        {u"a\nb\tc\rd\x01"
         u"e\u0085f\u2028g\x7F"
         u"h",
         U"a b c d e f g h"},               // controls: a space
        {u"² ½ ① ㎡ ¨ ´", U"² ½ ① ㎡ ¨ ´"}, // forms that mean more than their letters stay
        {u"\xD800 \xDC00 \xDC00\xD800", U"\xD800 \xDC00 \xDC00\xD800"},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(search::test::shown(c.text));
        EXPECT_EQ(search::fold(c.text), c.folded);
    }
}

TEST(Fold, TextFoldsAsItsCodePointsOneByOne) {
    // Long expansions (U+FDFA is 18 letters) after plain text, so the output outgrows the input.
    std::u16string text;
    std::u32string expected;
    for (int i = 0; i < 1'000; ++i) {
        text += i % 3 ? u"a\U00010400" : u"\uFDFA";
        expected += i % 3 ? U"a\U00010428" : search::fold(U'\uFDFA');
    }
    EXPECT_EQ(search::fold(U'\uFDFA').size(), 18u);
    EXPECT_EQ(search::fold(text), expected);
}

TEST(Fold, FoldingAFoldedCharacterChangesNothing) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const std::u32string once = search::fold(c);
        std::u32string twice;
        for (char32_t f : once) {
            twice += search::fold(f);
        }
        ASSERT_EQ(twice, once) << std::hex << static_cast<unsigned>(c);
    }
}

std::vector<std::vector<std::string>> readFields(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(PAPERDESK_UNICODE_DIR) + "/" + name);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        if (line.find(';') == std::string::npos) {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream fs(line);
        for (std::string f; std::getline(fs, f, ';');) {
            fields.push_back(f.substr(f.find_first_not_of(' ') == std::string::npos
                                          ? f.size()
                                          : f.find_first_not_of(' ')));
        }
        rows.push_back(fields);
    }
    return rows;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

char32_t hex(const std::string& s) {
    return static_cast<char32_t>(std::stoul(s, nullptr, 16));
}

TEST(Fold, AgreesWithTheUnicodeCharacterDatabase) {
    const auto caseFolding = readFields("CaseFolding.txt");
    const auto unicodeData = readFields("UnicodeData.txt");
    if (caseFolding.empty() || unicodeData.empty()) {
        PAPERDESK_SKIP_ABSENT(Tool) << "no Unicode Character Database in " << PAPERDESK_UNICODE_DIR;
    }
    for (const auto& row : caseFolding) {
        ASSERT_GE(row.size(), 3u);
        if (row[1] == "C" || row[1] == "S") {
            EXPECT_EQ(search::fold(hex(row[0])), search::fold(hex(row[2]))) << row[0];
        }
    }
    for (const auto& row : unicodeData) {
        ASSERT_GE(row.size(), 6u);
        const char32_t c = hex(row[0]);
        const auto decomposition = words(row[5]);
        if (!((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) ||
            decomposition.empty()) {
            continue;
        }
        std::u32string expected;
        for (std::size_t i = 1; i < decomposition.size(); ++i) {
            expected += search::fold(hex(decomposition[i]));
        }
        if (expected == U" " && decomposition.size() > 2) {
            expected.clear(); // a haraka shown alone
        }
        EXPECT_EQ(search::fold(c), expected) << row[0];
    }
}

} // namespace
