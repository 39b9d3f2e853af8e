#include "IndexFixture.h"
#include "Shown.h"
#include "TemporaryFolder.h"

#include "search/LikePattern.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stop_token>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using textindex::IndexReader;
using textindex::test::idsOf;
using textindex::test::Paper;
using Ids = std::vector<std::int32_t>;

const std::vector<Paper>& fixturePapers() {
    static const std::vector<Paper> papers = {
        {1, u"oral\\p1", u"Federated\nlearning on medical   images. علي و كتاب"},
        {2, u"poster\\p2", u"سال ۱۴۰۳ و می\u200Cخواهم مُحَمَّد"},
        {3, u"oral\\p3", u"\uFEFBزم"}, // the lam-alef ligature
        {4, u"poster\\p4",
         u"He said \"hi\" to a*b, NEAR(x y) and this OR that; (paren) "
         u"the \uFB01fth time, by a \uFB01ne o\uFB03ce"},
        {5, u"oral\\p5", u""},
        {6, u"oral\\p6", u"1403 FEDERATED"},
        {7, u"oral\\p7", u"a\0b and \xD800 lone"s},
        {8, u"oral\\p8", u"a\uFFFDb"},
    };
    return papers;
}

class TextIndexSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TemporaryFolder>();
        const fs::path path = textindex::indexPath(s_folder->path());
        textindex::test::writeIndex(path, fixturePapers());
        s_reader = std::make_unique<IndexReader>(path);
    }
    static void TearDownTestSuite() {
        s_reader.reset();
        s_folder.reset();
    }

    // What a scan of the stored texts finds, as LIKE compares them. The stored texts hold
    // U+FFFD for a lone surrogate, and so does the search text for the index.
    static Ids scanned(std::u16string_view searchText) {
        std::u16string like = u"%" + std::u16string(searchText) + u"%";
        for (char16_t& c : like) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD; // no surrogate pairs here
            }
        }
        const search::LikePattern pattern(like);
        Ids ids;
        for (const auto& p : s_reader->papers()) {
            if (pattern.matches(*s_reader->paperText(p.paper.id))) {
                ids.push_back(p.paper.id);
            }
        }
        return ids;
    }

    static void expectFound(std::u16string_view searchText, const Ids& expected) {
        SCOPED_TRACE("search '" + search::test::shown(searchText) + "'");
        const auto matches = s_reader->search(searchText);
        EXPECT_EQ(idsOf(matches), expected);
        EXPECT_EQ(idsOf(matches), scanned(searchText));
        for (const auto& m : matches) {
            EXPECT_EQ(m.paperKey, fixturePapers()[static_cast<std::size_t>(m.id - 1)].key);
        }
    }

    struct Case {
        std::u16string_view text;
        Ids ids;
    };
    static void expectAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            expectFound(c.text, c.ids);
        }
    }

    static inline std::unique_ptr<testsupport::TemporaryFolder> s_folder;
    static inline std::unique_ptr<IndexReader> s_reader;
};

TEST_F(TextIndexSearch, FoldingRules) {
    expectAll({
        {u"FEDERATED", {1, 6}},
        {u"federated", {1, 6}},
        {u"علی", {1}},                // Arabic yeh
        {u"کتاب", {1}},               // Arabic kaf
        {u"1403", {2, 6}},            // Persian digits
        {u"۱۴۰۳", {2, 6}},            // ASCII ones
        {u"١٤٠٣", {2, 6}},            // Arabic-Indic ones
        {u"میخواهم", {2}},            // the ZWNJ ignored
        {u"محمد", {2}},               // harakat ignored
        {u"مُحَمَّد", {2}},               // and in the search text too
        {u"لازم", {3}},               // the ligature is lam, alef
        {u"federated learning", {1}}, // across a line break
        {u"medical images", {1}},     // a run of spaces is one
        {u"learning on medical images. علي و كتاب", {1}},
        {u"medical   images", {}},
        {u"federated learning x", {}},
        {u"fifth", {4}}, // the ligatures fold to their letters
        {u"by a fi", {4}},
        {u"\uFB01ne office", {4}},
        {u"federated\nlearning", {1}}, // a line break in the search text is a space
        {u"federated\t\tlearning", {}},
    });
}

TEST_F(TextIndexSearch, WildcardsAndShortTexts) {
    expectAll({
        {u"fed%images", {1}},
        {u"1403%fed", {6}},
        {u"federated%1403", {}},
        {u"le_rning", {1}},
        {u"le_ning", {}},
        {u"this%(paren", {4}},
        {u"said%NEAR%that;", {4}},
        {u"a_b", {4, 7, 8}},
        {u"f_d", {1, 6}},
        {u"ی", {1, 2}},
        {u"in", {1, 4}},
        {u"می", {2}},
        {u"", {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"%", {1, 2, 3, 4, 5, 6, 7, 8}},
        {u"\u200C", {1, 2, 3, 4, 5, 6, 7, 8}}, // folds to nothing
        {u"_", {1, 2, 3, 4, 6, 7, 8}},
        {u"%_%_%", {1, 2, 3, 4, 6, 7, 8}},
    });
}

// The search text is data: the characters a query language would read as syntax are matched as
// they are.
TEST_F(TextIndexSearch, QuerySyntaxTakenLiterally) {
    expectAll({
        {u"\"hi\"", {4}},
        {u"said \"", {4}},
        {u"\"", {4}},
        {u"a*b", {4}},
        {u"*", {4}},
        {u"NEAR(x", {4}},
        {u"NEAR(x z)", {}},
        {u"this OR that", {4}},
        {u"x OR y", {}},
        {u"hi AND that", {}},
        {u"(paren)", {4}},
        {u"(", {4}},
        {u"that; (", {4}},
        {u"-said", {}},
        {u"^he", {}},
        {u"t:he", {}},
    });
}

// U+0000 and U+FFFD are characters like any other; a lone surrogate is U+FFFD.
TEST_F(TextIndexSearch, NulAndReplacementCharacters) {
    expectAll({
        {u"a\0b"sv, {7}},
        {u"a\0b and"sv, {7}},
        {u"a\uFFFDb", {8}},
        {u"\uFFFD lone", {7}},
        {u"\xDC00 lone", {7}},
    });
}

// Every short piece of a text, and the same with one character as '_', finds what a scan
// finds: the index agrees with LIKE wherever a match starts or ends, inside a ligature's
// letters, a surrogate pair or a dropped character included.
TEST(TextIndexSearchPieces, EveryPieceAgreesWithAScan) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    const std::u16string text = u"Ab \uFEFBزم مُحَمَّد\u200Cها \U0001D400\U0001F600 ۱۲x";
    textindex::test::writeIndex(path, {{1, u"oral\\a", text}, {2, u"oral\\b", u"لا زم ab"}});
    const IndexReader reader(path);
    const IndexReader byPlaces(path, IndexReader::Answering::ByPlaces);
    for (std::size_t begin = 0; begin < text.size(); ++begin) {
        for (std::size_t length = 1; length <= 6 && begin + length <= text.size(); ++length) {
            std::u16string piece = text.substr(begin, length);
            for (std::size_t blank = 0; blank <= piece.size(); ++blank) {
                std::u16string searched = piece;
                if (blank < piece.size()) {
                    searched[blank] = u'_';
                }
                SCOPED_TRACE("search '" + search::test::shown(searched) + "'");
                const search::LikePattern pattern(u"%" + searched + u"%");
                Ids expected;
                for (std::int32_t id : {1, 2}) {
                    if (pattern.matches(*reader.paperText(id))) {
                        expected.push_back(id);
                    }
                }
                ASSERT_EQ(idsOf(reader.search(searched)), expected);
                ASSERT_EQ(idsOf(byPlaces.search(searched)), expected) << "by places";
            }
        }
    }
}

// Texts of three letters and a space, where every trigram stands in many places and most
// places of a run's trigrams do not line up: the index finds exactly what a scan finds, for
// runs that repeat themselves ("abab"), runs longer than two trigrams, and patterns of them.
TEST(TextIndexSearchPieces, RandomRunsAgreeWithAScan) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    std::mt19937 random(11);
    const auto randomText = [&](std::size_t length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(u"ab c"[random() % 4]);
        }
        return text;
    };
    std::vector<textindex::test::Paper> papers;
    for (std::int32_t id = 1; id <= 40; ++id) {
        papers.push_back({id, u"oral\\p", randomText(20 + random() % 300)});
    }
    textindex::test::writeIndex(path, papers);
    using Answering = IndexReader::Answering;
    const IndexReader reader(path);
    const IndexReader byPlaces(path, Answering::ByPlaces);
    const IndexReader byTexts(path, Answering::ByTexts);
    // Runs, then patterns of runs of 1 to 6 between '%' and '_', some starting or ending with
    // '_' (placed by where their runs stand, runs of one or two letters by the trigrams that
    // start with them, or compared with the texts).
    const auto randomPattern = [&] {
        std::u16string pattern = random() % 4 == 0 ? u"_" : u"";
        pattern += randomText(1 + random() % 6);
        for (std::size_t i = 0, n = 1 + random() % 3; i < n; ++i) {
            pattern += u"%_"[random() % 2];
            pattern += randomText(1 + random() % 6);
        }
        pattern += random() % 4 == 0 ? u"_" : u"";
        return pattern;
    };
    for (int i = 0; i < 800; ++i) {
        const std::u16string searched = i < 400 ? randomText(3 + random() % 9) : randomPattern();
        SCOPED_TRACE("search '" + search::test::shown(searched) + "'");
        const search::LikePattern pattern(u"%" + searched + u"%");
        Ids expected;
        for (const auto& p : papers) {
            if (pattern.matches(*reader.paperText(p.id))) {
                expected.push_back(p.id);
            }
        }
        ASSERT_EQ(idsOf(reader.search(searched)), expected);
        ASSERT_EQ(idsOf(byPlaces.search(searched)), expected) << "by places";
        ASSERT_EQ(idsOf(byTexts.search(searched)), expected) << "by texts";
    }
}

} // namespace

// Searches run on several threads at once, each finding what one thread alone finds; a search
// told to stop before it starts comparing texts compares none.
TEST(TextIndexSearchThreads, SideBySideAndStopped) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    std::mt19937 random(13);
    std::vector<textindex::test::Paper> papers;
    for (std::int32_t id = 1; id <= 300; ++id) {
        std::u16string text;
        for (std::size_t i = 0, n = 50 + random() % 500; i < n; ++i) {
            text.push_back(u"ab cیک"[random() % 6]);
        }
        papers.push_back({id, u"oral\\p", text});
    }
    textindex::test::writeIndex(path, papers);
    const IndexReader reader(path);
    const std::u16string_view texts[] = {u"ab", u"c", u"abc a", u"ی%ک", u"a_c", u"bab", u"یکی"};
    std::vector<Ids> alone;
    for (const auto text : texts) {
        alone.push_back(idsOf(reader.search(text)));
    }
    std::vector<std::vector<Ids>> found(4);
    {
        std::vector<std::jthread> threads;
        for (auto& f : found) {
            threads.emplace_back([&] {
                for (int round = 0; round < 20; ++round) {
                    for (const auto text : texts) {
                        f.push_back(idsOf(reader.search(text)));
                    }
                }
            });
        }
    }
    for (const auto& f : found) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            ASSERT_EQ(f[i], alone[i % std::size(texts)]);
        }
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(idsOf(reader.search(u"a_c", stop.get_token())), Ids{});
    EXPECT_EQ(idsOf(reader.search(u"a_c", std::stop_source().get_token())), alone[4]);
}

// A long text is compared with a pattern as it is inflated, a prefix at a time: a match near
// its start or only at its end is found, and a prefix cut inside a character is never taken
// for a replacement character.
TEST(TextIndexSearchPieces, LongTextsComparedByTheirPrefixes) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    std::u16string text = u"a";
    for (int i = 0; i < 100000; ++i) {
        text += i % 7 == 0 ? u"\u06CC" : u"\u06A9"; // two bytes each in UTF-8, after one
    }
    text += u" end \uFFFD";
    textindex::test::writeIndex(path, {{1, u"oral\\a", text}, {2, u"oral\\b", u"x"}});
    const IndexReader reader(path);
    const std::pair<std::u16string_view, Ids> cases[] = {
        {u"a_\u06A9", {1}},     {u"\u06CC_\u06A9", {1}}, {u"\u06A9 e_d", {1}}, {u"a%end", {1}},
        {u"\u06A9_\uFFFD", {}}, {u"\u06CC_\uFFFD", {}},  {u"a%x", {}},
    };
    for (const auto& [searched, expected] : cases) {
        SCOPED_TRACE("search '" + search::test::shown(searched) + "'");
        EXPECT_EQ(idsOf(reader.search(searched)), expected);
    }
}
