#include "search/LikePattern.h"

#include "search/Fold.h"

#include "RandomTexts.h"
#include "Shown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct MatchCase {
    std::u16string_view pattern;
    std::u16string_view text;
    bool matches;
};

void expectAll(std::initializer_list<MatchCase> cases) {
    for (const MatchCase& c : cases) {
        SCOPED_TRACE("pattern '" + search::test::shown(c.pattern) + "' text '" +
                     search::test::shown(c.text) + "'");
        const search::LikePattern pattern(c.pattern);
        EXPECT_EQ(pattern.matches(c.text), c.matches);
        // A compiled pattern keeps no state from one text to the next.
        EXPECT_EQ(pattern.matches(c.text), c.matches);
    }
}

TEST(LikePattern, WildcardsAndLiterals) {
    expectAll({
        {u"", u"", true},
        {u"", u"a", false},
        {u"abc", u"abc", true},
        {u"abc", u"abcd", false},
        {u"abc", u"xabc", false},
        {u"%", u"", true},
        {u"%", u"anything at all", true},
        {u"%%%", u"", true},  // a lone '%' typed as the search text
        {u"%_%", u"", false}, // a lone '_' needs one character
        {u"%_%", u"x", true},
        {u"_", u"", false},
        {u"_", u"\U00010437", true}, // a surrogate pair is one character
        {u"__", u"\U00010437", false},
        {u"a_c", u"abc", true},
        {u"a_c", u"ac", false},
        {u"a_c", u"abbc", false},
        {u"a%c", u"ac", true},
        {u"a%c", u"abbbc", true},
        {u"a%c", u"abcd", false},
        {u"abc%", u"abcdef", true},
        {u"abc%", u"xabc", false},
        {u"%abc", u"xxabc", true},
        {u"%abc", u"abcx", false},
        {u"ab%ba", u"aba", false}, // prefix and suffix may not share a character
        {u"ab%ba", u"abba", true},
        {u"%abc%", u"xxabcxx", true},
        {u"%abc%", u"xxabxcx", false},
        {u"%aab%", u"aaab", true},
        {u"%abab%", u"abaabab", true},
        {u"%abac%", u"ababac", true},
        {u"%a%b%c%", u"axbxc", true},
        {u"%a%b%c%", u"cba", false},
        {u"%ab%cd%", u"cdab", false},
        {u"%ab%cd%", u"abab cd", true},
        {u"%a_c%", u"xxabcxx", true},
        {u"%a_c%", u"xxacxx", false},
        {u"x%a_c%y", u"xaacacy", true},
        {u"x%a_c%y", u"xacy", false},
        {u"%a%", u"xa", true},
        {u"%ab%", u"xa", false},
        {u"%ab%", u"a", false},
        {u"%_b%", u"b", false},
        {u"%_b%", u"ab", true},
        {u"%a_%", u"xa", false},
        {u"%a_%", u"xab", true},
        {u"%ab%b", u"abab", true},
        {u"%ab%b", u"ab", false},
    });
}

TEST(LikePattern, EveryOtherCharacterStandsForItself) {
    expectAll({
        {u"%\"%", u"a \"b\"", true}, // a double quote in the search text
        {u"%\"%", u"ab", false},
        {u"%'%", u"O'Neil", true},
        {u"%[a]%", u"x[a]y", true},
        {u"%[a]%", u"a", false},
        {u"[!a]", u"b", false},
        {u"%*%", u"a*b", true},
        {u"%*%", u"ab", false},
        {u"%?%", u"ab", false},
        {u"%#%", u"1", false},
        {u"%\\_%", u"x\\yz", true}, // no escape character: '\' is literal, '_' a wildcard
        {u"%\\_%", u"x_", false},
        {u"%\\%%", u"a\\", true},
        {u"% %", u"a b", true}, // spaces only
        {u"% %", u"ab", false},
        {u"%  %", u"a b", false},
        {u"%.%", u"ab", false},
        {u"%^a$%", u"a", false},
    });
}

TEST(LikePattern, ComparisonRulesApplyToPatternAndTextAlike) {
    expectAll({
        {u"%abc%", u"xABCx", true},
        {u"%ABC%", u"xabcx", true},
        {u"ΣΑΣ", u"σας", true}, // final sigma
        {u"%ẞ%", u"ß", true},
        {u"%\U00010400%", u"\U00010428", true}, // case outside the BMP
        {u"%علي%", u"علی", true},
        {u"%علی%", u"علي", true},
        {u"%موسى%", u"موسی", true},
        {u"%كتاب%", u"کتاب", true},
        {u"%کتاب%", u"كتاب", true},
        {u"%آب%", u"اب", true},
        {u"%اب%", u"آب", true},
        {u"%أمير%", u"إمیر", true},
        {u"%ٱلله%", u"الله", true},
        {u"%مدرسة%", u"مدرسه", true},
        {u"%خانۀ%", u"خانه", true},
        {u"%مسؤول%", u"مسوول", true},
        {u"%۱۴۰۲%", u"1402", true},
        {u"%1402%", u"سال ۱۴۰۲", true},
        {u"%2014%", u"٢٠١٤", true},
        {u"%۲۰۱۴%", u"٢٠١٤", true},
        {u"%1402%", u"٢٠١٤", false},
        {u"%می\u200Cشود%", u"میشود", true}, // zero-width non-joiner
        {u"%میشود%", u"می\u200Cشود", true},
        {u"%کتاب%", u"کتـــاب", true}, // tatweel
        {u"%مُحَمَّد%", u"محمد", true},    // harakat
        {u"%محمد%", u"مُحَمَّدٌ", true},
        {u"%لا%", u"\uFEFB", true},                      // lam-alef ligature, isolated form
        {u"%لا%", u"\uFEF5", true},                      // the same with madda
        {u"%کتاب%", u"\uFEDB\uFE98\uFE8E\uFE8F", true},  // initial kaf, medial teh, alef, beh
        {u"%کتاب%", u"\uFEDB\uFEF4\uFE8E\uFE8F", false}, // medial yeh for the teh
        {u"%الله%", u"\uFDF2", true},
        {u"%ریال%", u"\uFDFC", true},
        {u"%کتاب%", u"کت\uFE70اب", true}, // isolated fathatan
        {u"%کتاب%", u"ک\u200Cتاب", true},
        {u"%کتاب%", u"کـتاب", true},
        {u"%اب%", u"\uFEFBب", true}, // the first character inside a ligature
        {u"%\U00010428b%", u"x\U00010400B", true},
        {u"%\xD800x%", u"a\xD800X", true},
        {u"%\xD800x%", u"a\xD801X", false},
        {u"%پ%", u"ب", false}, // different letters stay different
        {u"%ک%", u"گ", false},
        {u"%\u200C%", u"ab", true}, // a pattern that folds to nothing but '%'
        {u"\u0640", u"", true},
        {u"\u0640", u"a", false},
        {u"_", u"\u200C", false},                 // an ignored character is no character
        {u"%2%", u"²", false},                    // a superscript is not its digit
        {u"%fifth%", u"the \uFB01fth day", true}, // the fi ligature, as typesetting writes it
        {u"%by a fi%", u"set by a \uFB01ne hand", true},
        {u"%\uFB01%", u"fine", true},
        {u"%office%", u"o\uFB03ce", true},
        {u"%fi%", u"\uFB02", false},
        {u"%a b%", u"a\nb", true}, // a line break, a tab, a paragraph's end: a space each
        {u"%a\nb%", u"a b", true},
        {u"%a b%", u"a\tb", true},
        {u"%a b%", u"a\u2029b", true},
        {u"%a b%", u"a\u00A0b", true}, // a no-break space
        {u"%a b%", u"a\n\nb", false},
    });
}

TEST(LikePattern, EveryTextMatchesItselfAndNeverBreaks) {
    std::u16string controls;
    for (char16_t c = 0; c < 0x20; ++c) {
        controls += c;
    }
    std::u16string persian;
    while (persian.size() < 10'000) {
        persian += u"مقاله‌ای دربارهٔ كامپيوتر ۱۴۰۲ Ω_%\"[]\\ ";
    }
    persian.resize(10'000);
    const std::u16string texts[] = {
        u"",
        u"%",
        u"_",
        u"%%__%%",
        u"\"quoted\" and 'single'",
        u"[a-z]\\*?^$.(|)",
        controls,
        std::u16string(u"a\0b", 3),
        u"\xD800",          // lone high surrogate
        u"x\xDC00y",        // lone low surrogate
        u"\xDC00\xD800",    // a pair in the wrong order
        u"\xD800%\xDC00",   // a pair cut by a wildcard
        u"ـــ\u200C\u064E", // only ignored characters
        std::u16string(10'000, u'%'),
        std::u16string(10'000, u'_'),
        persian,
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(search::test::shown(text));
        EXPECT_TRUE(search::LikePattern(text).matches(text));
        const search::LikePattern contains(u"%" + text + u"%");
        EXPECT_TRUE(contains.matches(text));
        EXPECT_TRUE(contains.matches(u"before " + text + u" after"));
        for (const std::u16string& other : texts) {
            contains.matches(other); // any answer, but no error
        }
    }
}

TEST(LikePattern, ManyWildcardsAndRepeatsStayFastOnLongTexts) {
    const std::u16string aaa(20'000, u'a');
    const std::u16string thirty(30, u'a');
    std::u16string runs;  // %a%a%a...%b
    std::u16string ones;  // %a_a_a..._b%
    std::u16string mixed; // a%a_%a_%...b
    for (int i = 0; i < 2'000; ++i) {
        runs += u"%a";
        ones += u"a_";
        mixed += u"%a_";
    }
    runs += u"%b";
    ones = u"%" + ones + u"b%";
    mixed = u"a" + mixed + u"b";
    // Long near misses at every place of a repetitive text.
    const std::u16string block = u"%" + std::u16string(2'000, u'a') + u"b%";
    const std::u16string nearMiss = u"%" + thirty + u"ba%";
    const std::u16string anchoredNearMiss = u"a%" + thirty + u"ba%";
    const std::u16string afterNearMisses = u"a%" + thirty + u"ba%b%";
    const struct {
        std::u16string pattern;
        std::u16string text;
        bool matches;
    } cases[] = {
        {runs, aaa, false},
        {runs, aaa + u"b", true},
        {ones, aaa, false},
        {ones, aaa + u"b", true},
        {mixed, aaa, false},
        {mixed, aaa + u"b", true},
        {block, aaa, false},
        {block, aaa + u"b", true},
        {nearMiss, aaa, false},
        {nearMiss, aaa + u"ba", true},
        {anchoredNearMiss, aaa, false},
        {anchoredNearMiss, aaa + u"ba", true},
        {afterNearMisses, aaa + u"ba", false},
        {afterNearMisses, aaa + u"bab", true},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(search::test::shown(c.pattern));
        EXPECT_EQ(search::LikePattern(c.pattern).matches(c.text), c.matches);
    }
    // Backtracking would take ages; text length times pattern length takes a fraction of this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The textbook answer: dynamic programming over the folded pattern and text.
bool referenceMatch(std::u16string_view pattern, std::u16string_view text) {
    constexpr char32_t anyRun = 0xFFFFFFFE;
    constexpr char32_t anyOne = 0xFFFFFFFF;
    std::u32string p;
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == u'%' || pattern[i] == u'_') {
            p += search::fold(pattern.substr(literalStart, i - literalStart));
            if (i < pattern.size()) {
                p += pattern[i] == u'%' ? anyRun : anyOne;
            }
            literalStart = i + 1;
        }
    }
    const std::u32string t = search::fold(text);
    // row[j]: p[0, i) matches t[0, j)
    std::vector<char> row(t.size() + 1, 0);
    row[0] = 1;
    for (const char32_t c : p) {
        std::vector<char> next(t.size() + 1, 0);
        for (std::size_t j = 0; j <= t.size(); ++j) {
            if (c == anyRun) {
                next[j] = row[j] || (j > 0 && next[j - 1]);
            } else if (j > 0) {
                next[j] = row[j - 1] && (c == anyOne || c == t[j - 1]);
            }
        }
        row.swap(next);
    }
    return row[t.size()];
}

TEST(LikePattern, AgreesWithDynamicProgrammingOnRandomCases) {
    // Few letters, so that near misses, repeats and overlaps are common, and the variants,
    // ignored characters, a ligature, a surrogate pair and a lone surrogate among them.
    const std::u16string_view pieces[] = {
        u"a", u"a",          u"a",          u"b",      u"b",      u"A",      u"ي",
        u"ی", u"ك",          u"ک",          u"\u200C", u"\u064E", u"\uFEFB", u"ل",
        u"ا", u"\U00010400", u"\U00010428", u"\xD800", u" ",
    };
    search::test::RandomTexts random(pieces, 2024);
    for (int round = 0; round < 3'000; ++round) {
        std::u16string pattern = random.text(6, true);
        if (round % 2 == 0) {
            pattern = u"%" + pattern + u"%";
        }
        const search::LikePattern compiled(pattern);
        for (int i = 0; i < 8; ++i) {
            const std::u16string text = random.text(i < 4 ? 8 : 60, false);
            SCOPED_TRACE("pattern '" + search::test::shown(pattern) + "' text '" +
                         search::test::shown(text) + "'");
            ASSERT_EQ(compiled.matches(text), referenceMatch(pattern, text));
        }
    }
}

TEST(LikePattern, LiteralsFoundFromTheirRarestCharacterAgreeWithDynamicProgramming) {
    // A "%literal%" is looked for at its least frequent character first and checked backwards
    // and forwards from there; ignored characters, ligatures, expansions and surrogates put
    // the literal's start at varying distances before that character.
    const std::u16string a1000(1'000, u'ا');
    const std::u16string nearMisses = [&] {
        std::u16string s;
        for (int i = 0; i < 20; ++i) {
            s += a1000.substr(1) + u"ژاب";
        }
        return s;
    }();
    const std::u16string nearMissPattern = u"%" + a1000 + u"ژا%";
    const struct {
        std::u16string pattern;
        std::u16string text;
        bool matches;
    } cases[] = {
        {u"%ی امنیت%", u"برای امنیت", true},
        {u"%ی امنیت%", u"براي امنيت شبکه", true},
        {u"%ی امنیت%", u"برای\u200C امنیت", true},
        {u"%ی امنیت%", u"برایـ اـمـنـیت", true},
        {u"%ی امنیت%", u"برایِ اَمْنیّت", true},
        {u"%ی امنیت%", u"بر\uFE8E\uFEF2 \uFE8D\uFEE3\uFEE8\uFEF4\uFE96", true},
        {u"%ی امنیت%", u"برا امنیت", false},
        {u"%ی امنیت%", u"برای امنی", false},
        {u"%ی امنیت%", u"امنیت", false},
        {u"%ی امنیت%", u"برای\u200Cامنیت", false},
        {u"%لامپ%", u"\uFEFBمپ", true}, // the literal starts inside a ligature
        {u"%لامپ%", u"\uFEF5مپ", true},
        {u"%لامپ%", u"ب\uFEFCـمپ", true},
        {u"%لامپ%", u"\uFEFB\u064Eمپ", true},
        {u"%لامپ%", u"لمپ", false},
        {u"%لامپ%", u"امپ", false},
        {u"%لاژ%", u"\uFEFBژ", true}, // the rarest character follows one inside a ligature
        {u"%لاژ%", u"ب\uFEFB\u064Eژ", true},
        {u"%لاژ%", u"بلا ژ", false},
        {u"%لاژ%", u"\uFEFB", false},
        {u"%Deep Learning%", u"xDEEP lEaRnInGx", true},
        {u"%Deep Learning%", u"deep\u200Clearning", false},
        {u"%Deep Learning%", u"Deep Lear ning", false},
        {u"%Deep Learning%", u"eep Learning", false},
        {u"%الله%", u"\uFDF2", true}, // an expansion holds the anchor and the characters around
        {u"%الله%", u"ل\uFDF2ـ", true},
        {u"%الله%", u"الـلّه", true},
        {u"%الله%", u"اله", false},
        {u"%ریال%", u"x\uFDFCx", true},
        {u"%ی ریال%", u"برای\u200C \uFDFC", true},
        {u"%یال%", u"\uFDFC", true},
        {u"%رال%", u"\uFDFC", false},
        {u"%للهژ%", u"\uFDF2ژ", true},
        {u"%للهژ%", u"\uFDF2 ژ", false},
        {u"%a_ژ%", u"aXژ", true}, // '_' before the anchor
        {u"%a_ژ%", u"a\u200Cbژ", true},
        {u"%a_ژ%", u"a\U00010400ژ", true},
        {u"%a_ژ%", u"a\u200Cژ", false},
        {u"%a_ژ%", u"a\uFEFBژ", false},
        {u"%\U00010428اژپ%", u"\U00010400\u200Cاـژپ", true}, // a surrogate pair before it
        {u"%\U00010428اژپ%", u"\xD801اژپ", false},
        {u"%\U00010428اژپ%", u"\xDC28اژپ", false},
        {u"%\xD800اژپ%", u"x\xD800اژپ", true},
        {u"%\xD800اژپ%", u"\xDBFF\xD800اژپ", true},
        {u"%\xD800اژپ%", u"\U00010000اژپ", false},
        {u"%\xD800اژپ%", u"\xDC00اژپ", false},
        {u"%ا\U00010428ژز%", u"ا\U00010400ژز", true}, // the anchor is a surrogate pair
        {u"%ا\U00010428ژز%", u"ا\xD801\xDC28ژ ز", false},
        {nearMissPattern, nearMisses, false},
        {nearMissPattern, nearMisses + u"ا" + a1000 + u"ژا", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pattern '" + search::test::shown(c.pattern) + "' text '" +
                     search::test::shown(c.text) + "'");
        ASSERT_EQ(referenceMatch(c.pattern, c.text), c.matches);
        const search::LikePattern pattern(c.pattern);
        EXPECT_EQ(pattern.matches(c.text), c.matches);
        EXPECT_EQ(pattern.matches(u"… " + c.text + u" …"), c.matches);
    }
}

} // namespace

TEST(LikePattern, LiteralsAreFoundAtEveryPlaceOfShortAndLongerTexts) {
    // The scan tests blocks of eight units, each with the unit after it, and the last few units
    // one by one: literals, their halves and their variants at every place of texts of the
    // sizes around those blocks.
    const std::u16string_view patterns[] = {u"%ab%", u"%a%", u"%\U00010428b%", u"%دل%", u"%لا%"};
    const std::u16string_view pieces[] = {
        u"ab",      u"a",        u"b",   u"aB",     u"a\u200Cb", u"\U00010400b", u"\U00010400",
        u"\xD801x", u"د\u064Eل", u"دـل", u"\uFEFB", u"ل\uFE8E",  u"لا",          u"ل",
    };
    const std::u16string filler = u"xyیz دxyzلی xyzی xyz";
    for (const std::u16string_view pattern : patterns) {
        const search::LikePattern compiled(pattern);
        for (std::size_t length = 0; length <= filler.size(); ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (const std::u16string_view piece : pieces) {
                    std::u16string text = filler.substr(0, length);
                    text.insert(at, piece);
                    SCOPED_TRACE("pattern '" + search::test::shown(pattern) + "' text '" +
                                 search::test::shown(text) + "'");
                    ASSERT_EQ(compiled.matches(text), referenceMatch(pattern, text));
                }
            }
        }
    }
}
