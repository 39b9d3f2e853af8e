#include "search/MatchRuns.h"

#include "search/LikePattern.h"
#include "text/Graphemes.h"

#include "RandomTexts.h"
#include "Shown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using search::MatchRun;

// A text with its expected runs between ⟦ and ⟧.
struct Marked {
    std::u16string text;
    std::vector<MatchRun> runs;
};

Marked unmark(std::u16string_view marked) {
    Marked out;
    for (const char16_t c : marked) {
        if (c == u'⟦') {
            out.runs.push_back({out.text.size(), 0});
        } else if (c == u'⟧') {
            out.runs.back().length = out.text.size() - out.runs.back().begin;
        } else {
            out.text += c;
        }
    }
    return out;
}

std::u16string marked(std::u16string_view text, const std::vector<MatchRun>& runs) {
    std::u16string out;
    std::size_t at = 0;
    for (const MatchRun& run : runs) {
        const std::size_t begin = std::min(run.begin, text.size());
        const std::size_t end = std::min(begin + run.length, text.size());
        out.append(text.substr(at, begin - std::min(at, begin)));
        out.append(u"⟦").append(text.substr(begin, end - begin)).append(u"⟧");
        at = std::max(at, end);
    }
    return out.append(text.substr(std::min(at, text.size())));
}

struct RunCase {
    std::u16string_view search;
    std::u16string_view marked; // the text, its expected runs between ⟦ and ⟧
};

TEST(MatchRuns, MarkWhatTheComparisonRulesMatched) {
    const RunCase cases[] = {
        // Letter variants, digits and case.
        {u"علی", u"⟦علي⟧ و ⟦عــلی⟧ و ⟦على⟧"},
        {u"كتاب", u"⟦کتاب⟧ها"},
        {u"1402", u"سال ⟦۱۴۰۲⟧ و ⟦١٤٠٢⟧ و ⟦1402⟧"},
        {u"۲۰۲۴", u"ICML ⟦2024⟧"},
        {u"NEURAL", u"Deep ⟦neural⟧ nets"},
        {u"آب", u"⟦اب⟧ و ⟦آب⟧"},
        // '%' and '_' cover what they matched: the leftmost match, the shortest from there.
        {u"ش%ه", u"⟦شبکه⟧ عصبی و ⟦شاه⟧"},
        {u"neu%net", u"⟦Neural net⟧works and ⟦neural net⟧s"},
        {u"a_c", u"⟦abc⟧ ⟦axc⟧ ac"},
        {u"%net%", u"a ⟦net⟧ and a ⟦net⟧"},
        {u"a%z", u"abc"},
        {u"a%b%c", u"x⟦abac⟧ cba"},
        {u"_", u"⟦a⟧⟦b⟧"},
        {u"%", u"⟦any text⟧"},
        {u"\u200C", u"⟦any text⟧"}, // folds to nothing, as "%%" every text matches
        // Zero-width non-joiner inside and at either end; it joins the cluster before it.
        {u"میشود", u"⟦می\u200Cشود⟧"},
        {u"می\u200Cشود", u"⟦میشود⟧"},
        {u"\u200Cشود", u"می\u200C⟦شود⟧"},
        {u"می\u200C", u"⟦می\u200C⟧شود"},
        {u"\u200C", u""},
        // Tatweel and harakat: ignored inside, the marks after the last letter are its own.
        {u"علی", u"ـ⟦عـلـی⟧ـ"},
        {u"محمد", u"⟦مُحَمَّدٌ⟧ رضا"},
        {u"مُحَمَّد", u"⟦محمد⟧"},
        {u"م", u"⟦مُ⟧ح"},
        // Presentation forms against their base letters; a ligature is one cluster.
        {u"لا", u"⟦\uFEFB⟧"},
        {u"سلام", u"⟦\uFEB3\uFEFC\uFEE1⟧ دنیا"},
        {u"ل", u"⟦\uFEFB⟧"},
        {u"__", u"⟦\uFEFB⟧"},
        {u"_", u"⟦\uFEFB⟧⟦ب⟧"},
        {u"\uFEFB", u"ب⟦لا⟧"},
        {u"\uFEF5", u"⟦لآ⟧"},
        // Several matches, and candidates that overlap: the next match starts after the last.
        {u"ab", u"⟦ab⟧ ⟦AB⟧ ⟦ab⟧"},
        {u"aa", u"⟦aa⟧a"},
        {u"aba", u"⟦aba⟧ba ⟦aba⟧"},
        {u"a_a", u"⟦aaa⟧⟦aaa⟧a"},
        // Across a line's end, which the line draws as spaces.
        {u"deep%learning", u"Ocean: ⟦deep\r\nlearning⟧"},
        {u"p__l", u"dee⟦p\r\nl⟧earning"},
        {u"deep learning", u"deep\r\nlearning"},
        // Surrogate pairs: one character, case folded; an emoji keeps its modifier.
        {u"x_y", u"⟦x\U0001F600y⟧"},
        {u"\U0001040F", u"a⟦\U00010437⟧b"},
        {u"\U0001F44D", u"⟦\U0001F44D\U0001F3FD⟧ ok"},
        {u"b", u"a\xD800⟦b⟧"},
        // Nothing to look for.
        {u"", u"any text"},
        {u"%", u""},
    };
    for (const RunCase& c : cases) {
        const Marked expected = unmark(c.marked);
        SCOPED_TRACE("search '" + search::test::shown(c.search) + "' text '" +
                     search::test::shown(expected.text) + "'");
        const std::vector<MatchRun> runs = search::matchRuns(c.search, expected.text);
        EXPECT_EQ(search::test::shown(marked(expected.text, runs)), search::test::shown(c.marked));
        EXPECT_EQ(runs, expected.runs);
    }
}

// Runs in order, apart, on cluster boundaries, each holding a match; some exactly when the
// comparison finds the search text in the text.
// `contains` is the search text compiled as the search compares it, "%" + searchText + "%".
void expectRunsAgree(std::u16string_view searchText, const search::LikePattern& contains,
                     std::u16string_view text) {
    const std::vector<MatchRun> runs = search::matchRuns(searchText, text);
    ASSERT_EQ(!runs.empty(), contains.matches(text));
    const std::vector<std::size_t> bounds = text::graphemeBoundaries(text);
    const auto onBoundary = [&bounds](std::size_t at) {
        return std::binary_search(bounds.begin(), bounds.end(), at);
    };
    std::size_t previousEnd = 0;
    for (const MatchRun& run : runs) {
        ASSERT_GE(run.begin, previousEnd);
        ASSERT_GT(run.length, 0u);
        ASSERT_LE(run.begin + run.length, text.size());
        ASSERT_TRUE(onBoundary(run.begin) && onBoundary(run.begin + run.length));
        ASSERT_TRUE(contains.matches(text.substr(run.begin, run.length)));
        previousEnd = run.begin + run.length;
    }
}

TEST(MatchRuns, AgreeWithTheComparisonOnRandomCases) {
    // Few letters, so that near misses, repeats and overlaps are common, and the variants,
    // ignored characters, ligatures, marks, line ends and surrogates among them.
    const std::u16string_view pieces[] = {
        u"a",          u"a",
        u"b",          u"A",
        u"ي",          u"ی",
        u"ك",          u"ک",
        u"\u200C",     u"\u064E",
        u"\u0640",     u"\uFEFB",
        u"ل",          u"ا",
        u"\r\n",       u" ",
        u"۱",          u"1",
        u"\U00010400", u"\U00010428",
        u"\xD800",     u"\U0001F44D\U0001F3FD",
    };
    search::test::RandomTexts random(pieces, 19);
    for (int round = 0; round < 3'000; ++round) {
        const std::u16string searchText = random.text(5, true);
        if (searchText.empty()) {
            continue;
        }
        const search::LikePattern contains(u"%" + searchText + u"%");
        for (int i = 0; i < 6; ++i) {
            const std::u16string text = random.text(i < 3 ? 8 : 40, false);
            if (text.empty()) {
                continue;
            }
            SCOPED_TRACE("search '" + search::test::shown(searchText) + "' text '" +
                         search::test::shown(text) + "'");
            expectRunsAgree(searchText, contains, text);
        }
    }
}

TEST(MatchRuns, StayFastOnAPapersLengthWithManyWildcards) {
    const std::u16string aaa(30'000, u'a');
    std::u16string runs;  // a%a%a...%b
    std::u16string ones;  // a_a_..._b
    std::u16string every; // _%_%_...
    for (int i = 0; i < 200; ++i) {
        runs += u"a%";
        ones += u"a_";
        every += u"_%";
    }
    runs += u"b";
    ones += u"b";
    const std::u16string nearMiss = std::u16string(300, u'a') + u"b";
    const std::u16string_view searches[] = {runs, ones, every, nearMiss, u"%a%a%a%"};
    const auto start = std::chrono::steady_clock::now();
    for (const std::u16string_view searchText : searches) {
        SCOPED_TRACE(search::test::shown(searchText));
        const search::LikePattern contains(u"%" + std::u16string(searchText) + u"%");
        expectRunsAgree(searchText, contains, aaa);
        expectRunsAgree(searchText, contains, aaa + u"b");
    }
    // Quadratic work would take minutes; linear work (times the pattern for '_') a fraction.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

struct PassageCase {
    std::u16string text;
    std::u16string_view run; // the run's text, found from the start of text
    std::size_t length;
    std::u16string passage; // expected, its run between ⟦ and ⟧
};

TEST(MatchRuns, PassagesCutBetweenClustersAndAtSpaces) {
    const std::u16string words = [] {
        std::u16string s;
        for (int i = 0; i < 20; ++i) {
            s += (i > 0 ? u" word" : u"word") + std::u16string(1, static_cast<char16_t>(u'a' + i));
        }
        return s;
    }();
    const std::u16string marks(30, u'\u064E'); // a letter with many harakat: one cluster
    const PassageCase cases[] = {
        // A short text is the passage.
        {u"a short text", u"short", 200, u"a ⟦short⟧ text"},
        // Cut at the spaces nearest the planned ends, inside them; "…" at each cut end.
        {words, u"wordj", 60, u"…wordf wordg wordh wordi ⟦wordj⟧ wordk wordl wordm wordn wordo…"},
        // At the start, the room before goes after.
        {words, u"worda", 40, u"⟦worda⟧ wordb wordc wordd worde wordf wordg…"},
        // At the end, the room after goes before.
        {words, u"wordt", 40, u"…wordn wordo wordp wordq wordr words ⟦wordt⟧"},
        // No space near: cut between clusters, never inside one.
        {std::u16string(40, u'x') + u"ب" + marks + u"MATCH" + u"ب" + marks +
             std::u16string(40, u'x'),
         u"MATCH", 13, u"…ب" + marks + u"⟦MATCH⟧ب" + marks + u"…"},
        // A run longer than the passage keeps its start.
        {words, u"wordc wordd worde wordf", 12, u"…⟦wordc wordd⟧…"},
    };
    for (const PassageCase& c : cases) {
        SCOPED_TRACE(search::test::shown(c.passage));
        const std::size_t at = c.text.find(c.run);
        ASSERT_NE(at, std::u16string::npos);
        const search::Passage passage = search::passageAround(c.text, {at, c.run.size()}, c.length);
        EXPECT_EQ(search::test::shown(marked(passage.text, {passage.run})),
                  search::test::shown(c.passage));
    }
    // A run beyond the text is taken as its end.
    const search::Passage past = search::passageAround(u"abc", {10, 4});
    EXPECT_EQ(past.text, u"abc");
    EXPECT_EQ(past.run, (MatchRun{3, 0}));
}

} // namespace
