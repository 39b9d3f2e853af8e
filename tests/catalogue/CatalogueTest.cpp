#include "catalogue/Catalogue.h"

#include "ProgramFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "ScratchDrive.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

using testsupport::ArticleRowSpec;
using testsupport::ProgramFolder;

// The fixed texts of the entries, spelled out here rather than taken from the code, so that a
// changed letter or space in the code's own constants fails.
namespace texts {
constexpr std::u16string_view kAuthorsPrefix = u"نویسندگان: ";
constexpr std::u16string_view kOralDetails = u" نوع ارائه : شفاهی  :تعداد صفحات";
constexpr std::u16string_view kPosterDetails = u" نوع ارائه : پوستر  :تعداد صفحات";
constexpr std::u16string_view kPagesLabel = u" :تعداد صفحات";
} // namespace texts

std::u16string operator""_u(const char16_t* text, std::size_t size) {
    return {text, size};
}

std::vector<catalogue::ArticleEntry> listing(const ProgramFolder& folder) {
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    cat.loadListing(entries);
    return entries;
}

// The message of the catalogue error that a fill throws, or "" when it throws none.
std::string fillError(const std::function<void()>& fill) {
    try {
        fill();
    } catch (const catalogue::Error& e) {
        return e.what();
    }
    return "";
}

std::vector<std::int32_t> entryIds(const std::vector<catalogue::ArticleEntry>& entries) {
    std::vector<std::int32_t> out;
    for (const auto& e : entries) {
        out.push_back(e.id());
    }
    return out;
}

TEST(Listing, BuildsEveryEntryInIdOrderKeepingStorageOrderForEqualIds) {
    ProgramFolder folder;
    folder.writeArticles({
        {std::int64_t{3}, u"سوم"_u, u"الف، ب"_u, std::int64_t{12}, true, u"p3"_u},
        {std::int64_t{1}, u"First"_u, u"A. Author"_u, std::int64_t{8}, false, u"p1"_u},
        {std::int64_t{3}, u"Third again"_u, u"C"_u, std::int64_t{5}, false, u"p3b"_u},
        {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, false,
         std::monostate{}},
    });
    const auto entries = listing(folder);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entryIds(entries), (std::vector<std::int32_t>{0, 1, 3, 3}));
    EXPECT_EQ(entries[2].title(), u"سوم");
    EXPECT_EQ(entries[3].title(), u"Third again");

    // Nulls: empty title, the bare prefixes, a poster without number, the bare folder.
    EXPECT_EQ(entries[0].title(), u"");
    EXPECT_EQ(entries[0].authorsLine(), texts::kAuthorsPrefix);
    EXPECT_EQ(entries[0].detailsLine(), texts::kPosterDetails);
    EXPECT_EQ(entries[0].paperKey(), u"poster\\");

    EXPECT_EQ(entries[2].authorsLine(), std::u16string(texts::kAuthorsPrefix) + u"الف، ب");
    EXPECT_EQ(entries[2].detailsLine(), std::u16string(texts::kOralDetails) + u"12");
    EXPECT_EQ(entries[2].paperKey(), u"oral\\p3");
    EXPECT_EQ(entries[1].detailsLine(), std::u16string(texts::kPosterDetails) + u"8");
    for (const auto& e : entries) {
        EXPECT_TRUE(e.complete());
    }
}

// Four rows leave an unstable sort nothing to reorder (small ranges are sorted by insertion);
// hundreds of equal ids between rows out of order make std::sort move them.
TEST(Listing, KeepsStorageOrderAmongHundredsOfEqualIds) {
    constexpr int kEqual = 300;
    std::vector<ArticleRowSpec> rows;
    std::vector<std::u16string> stored; // the titles of id 5, in storage order
    rows.push_back({std::int64_t{9}, u"last"_u});
    for (int i = 0; i < kEqual; ++i) {
        const auto number = std::to_string(i);
        stored.emplace_back(number.begin(), number.end());
        rows.push_back({std::int64_t{5}, stored.back()});
        if (i % 50 == 0) {
            rows.push_back({std::int64_t{i % 100 == 0 ? 1 : 7}, u"other"_u});
        }
    }
    ProgramFolder folder;
    folder.writeArticles(rows);
    const auto entries = listing(folder);
    ASSERT_EQ(entries.size(), rows.size());
    std::vector<std::u16string> equal;
    for (const auto& e : entries) {
        if (e.id() == 5) {
            equal.push_back(e.title());
        }
    }
    EXPECT_TRUE(equal == stored) << "the rows of id 5 are not in their storage order";
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.id() < b.id(); }));
}

TEST(Listing, FindsColumnsRegardlessOfCaseAndIgnoresOthers) {
    ProgramFolder folder;
    jet::TableSpec table;
    table.name = u"Articles";
    table.columns = {{u"Extra", jet::ColumnType::Double}, {u"ID", jet::ColumnType::Text},
                     {u"Title", jet::ColumnType::Memo},   {u"AUT", jet::ColumnType::Text},
                     {u"Pages", jet::ColumnType::Text},   {u"ExData", jet::ColumnType::Text},
                     {u"FileName", jet::ColumnType::Text}};
    table.rows = {{1.5, u"7"_u, u"T"_u, u"A"_u, u"3-4"_u, u"yes"_u, u"x y.z"_u},
                  {1.5, u"8"_u, u"U"_u, u"B"_u, u"1"_u, std::monostate{}, u"q"_u}};
    folder.writeCatalogue({table});
    const auto entries = listing(folder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].paperKey(), u"poster\\q"); // a null exdata is a poster
    EXPECT_EQ(entries[0].id(), 7);
    EXPECT_EQ(entries[0].paperKey(), u"oral\\x y.z");
    EXPECT_EQ(entries[0].detailsLine(), std::u16string(texts::kOralDetails) + u"3-4");
}

TEST(Listing, AnEmptyTableListsNothing) {
    ProgramFolder folder;
    folder.writeArticles({});
    EXPECT_TRUE(listing(folder).empty());
}

// A failed read stops the fill: the entries before stay, the one being built keeps what was
// set before the failing step, and the error carries the message the user sees.
TEST(Listing, AFailedReadKeepsTheEntriesBuiltAndThePartialOne) {
    ProgramFolder folder;
    jet::TableSpec table = testsupport::articlesTable({});
    table.columns[4].type = jet::ColumnType::Long; // exdata as a number
    table.rows = {{std::int64_t{2}, u"B"_u, u"b"_u, std::int64_t{1}, std::int64_t{1}, u"f"_u},
                  {std::int64_t{1}, u"A"_u, u"a"_u, std::int64_t{1}, std::int64_t{0}, u"f"_u}};
    folder.writeCatalogue({table});
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    EXPECT_EQ(fillError([&] { cat.loadListing(entries); }),
              "Cannot access field 'exdata' as type Boolean");
    ASSERT_EQ(entries.size(), 1u); // the first in id order, under construction
    EXPECT_EQ(entries[0].title(), u"A");
    EXPECT_EQ(entries[0].parts, catalogue::PartTitle | catalogue::PartAuthors);
}

// Each variant reads its columns in its own order, so the first unreadable value differs.
TEST(Fills, EachVariantReportsItsFirstUnreadableValue) {
    ProgramFolder folder;
    jet::TableSpec table;
    table.name = u"articles";
    table.columns = {{u"id", jet::ColumnType::Text},
                     {u"title", jet::ColumnType::Text},
                     {u"aut", jet::ColumnType::Text},
                     {u"exdata", jet::ColumnType::Double},
                     {u"filename", jet::ColumnType::Text}};
    table.rows = {{u"x1"_u, u"T"_u, u"A"_u, 1.0, u"f"_u}};
    folder.writeCatalogue({table});
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    EXPECT_EQ(fillError([&] { cat.loadListing(entries); }),
              "Cannot access field 'exdata' as type Boolean");
    entries.clear();
    EXPECT_EQ(fillError([&] {
                  cat.search(u"T", {true, false}, entries);
              }),
              "ADOQuery1: Field 'pages' not found");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].has(catalogue::PartDetails));
}

// The order in which each variant reads a row's columns, pinned whole: with a column and every
// column read after it missing, the fill reports that column. The listing needs 'id' to sort
// by, and a search the columns it compares, before any row is read.
TEST(Fills, EachVariantReadsTheColumnsInItsOrder) {
    struct Case {
        const char* variant;
        std::vector<std::u16string> missing;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"listing", {u"title", u"aut", u"exdata", u"filename", u"pages"}, "'title'"},
        {"listing", {u"aut", u"exdata", u"filename", u"pages"}, "'aut'"},
        {"listing", {u"exdata", u"filename", u"pages"}, "'exdata'"},
        {"listing", {u"filename", u"pages"}, "'filename'"},
        {"listing", {u"pages"}, "'pages'"},
        {"authors search", {u"title", u"pages", u"exdata", u"filename", u"id"}, "'title'"},
        {"title search", {u"aut", u"pages", u"exdata", u"filename", u"id"}, "'aut'"},
        {"title search", {u"pages", u"exdata", u"filename", u"id"}, "'pages'"},
        {"title search", {u"exdata", u"filename", u"id"}, "'exdata'"},
        {"title search", {u"filename", u"id"}, "'filename'"},
        {"title search", {u"id"}, "'id'"},
    };
    const jet::TableSpec full = testsupport::articlesTable(
        {{std::int64_t{1}, u"T"_u, u"A"_u, std::int64_t{2}, true, u"f"_u}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " without " + c.message);
        jet::TableSpec table = full;
        table.columns.clear();
        table.rows.assign(1, {});
        for (std::size_t i = 0; i < full.columns.size(); ++i) {
            if (std::find(c.missing.begin(), c.missing.end(), full.columns[i].name) ==
                c.missing.end()) {
                table.columns.push_back(full.columns[i]);
                table.rows[0].push_back(full.rows[0][i]);
            }
        }
        ProgramFolder folder;
        folder.writeCatalogue({table});
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        const std::string variant = c.variant;
        const std::string error = fillError([&] {
            if (variant == "listing") {
                cat.loadListing(entries);
            } else {
                cat.search(u"", {variant == "title search", variant == "authors search"}, entries);
            }
        });
        EXPECT_EQ(error, "ADOQuery1: Field " + c.message + " not found");
        EXPECT_EQ(entries.size(), 1u);
    }
}

TEST(Search, MatchesTheChosenFieldsInStorageOrderEachRowOnce) {
    ProgramFolder folder;
    folder.writeArticles({
        {std::int64_t{5}, u"Deep نور networks"_u, u"Noor"_u, std::int64_t{3}, true, u"a"_u},
        {std::int64_t{2}, u"Other"_u, u"Smith, نور"_u, std::int64_t{4}, false, u"b"_u},
        {std::int64_t{1}, u"نور and نور"_u, u"نور"_u, std::monostate{}, false, u"c"_u},
        {std::int64_t{9}, std::monostate{}, std::monostate{}, std::int64_t{1}, false, u"d"_u},
    });
    catalogue::Catalogue cat(folder.path());
    const auto run = [&](std::u16string_view text, catalogue::SearchFields fields) {
        std::vector<catalogue::ArticleEntry> entries;
        cat.search(text, fields, entries);
        return entryIds(entries);
    };
    EXPECT_EQ(run(u"نور", {true, true}), (std::vector<std::int32_t>{5, 2, 1}));
    EXPECT_EQ(run(u"نور", {true, false}), (std::vector<std::int32_t>{5, 1}));
    EXPECT_EQ(run(u"نور", {false, true}), (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(run(u"", {true, false}), (std::vector<std::int32_t>{5, 2, 1})); // null never
    EXPECT_EQ(run(u"%", {false, true}), (std::vector<std::int32_t>{5, 2, 1}));
    EXPECT_EQ(run(u"' or 1=1 --", {true, true}), (std::vector<std::int32_t>{}));

    std::vector<catalogue::ArticleEntry> entries;
    cat.search(u"and", {true, false}, entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].detailsLine(), texts::kPagesLabel); // null pages
    EXPECT_EQ(entries[0].paperKey(), u"poster\\c");
    EXPECT_TRUE(entries[0].complete());
}

// Papers whose text matched join the rows that match by their fields, in storage order and once
// each; an index entry counts only where both the id and the paper key agree with the row.
TEST(Search, PapersWhoseTextMatchedJoinByIdAndKey) {
    ProgramFolder folder;
    folder.writeArticles({
        {std::int64_t{5}, u"Deep networks"_u, u"Noor"_u, std::int64_t{3}, true, u"a"_u},
        {std::int64_t{2}, u"Other"_u, u"Smith"_u, std::int64_t{4}, false, u"b"_u},
        {std::int64_t{1}, u"Networks again"_u, u"Noor"_u, std::int64_t{1}, false, u"c"_u},
        {std::int64_t{9}, u"Moved paper"_u, u"Roe"_u, std::int64_t{1}, false, u"d"_u},
    });
    catalogue::Catalogue cat(folder.path());
    const std::vector<catalogue::PaperTextMatch> matched = {
        {1, u"poster\\c"_u},                          // also a title match: listed once
        {2, u"poster\\b"_u},     {5, u"poster\\a"_u}, // the row is oral now
        {9, u"poster\\old"_u},                        // another file now
        {12, u"poster\\gone"_u},
    };
    const auto run = [&](std::u16string_view text, catalogue::SearchFields fields) {
        std::vector<catalogue::ArticleEntry> entries;
        cat.search(text, fields, entries);
        return entryIds(entries);
    };
    EXPECT_EQ(run(u"again", {true, false, &matched}), (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(run(u"again", {false, false, &matched}), (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(run(u"networks", {true, false, &matched}), (std::vector<std::int32_t>{5, 2, 1}));
    const std::vector<catalogue::PaperTextMatch> none;
    EXPECT_EQ(run(u"again", {false, false, &none}), (std::vector<std::int32_t>{}));
}

// A table of many data pages is read in pieces side by side; the fills still give what one walk
// through the rows gives: the listing in id order up to the failed row, a search in storage
// order up to it, and the failed row's own error.
TEST(Fills, ManyDataPagesGiveWhatOneWalkGives) {
    constexpr int kRows = 12000;   // a few hundred data pages
    constexpr int kFailing = 3001; // in storage order; its title holds "7"
    const auto idText = [](int n) {
        const std::string digits = std::to_string(100000 + n).substr(1);
        return std::u16string(digits.begin(), digits.end());
    };
    const std::u16string failingId = idText(1234) + u"x"; // sorts after 1234, before 1235
    ProgramFolder folder;
    jet::TableSpec table = testsupport::articlesTable({});
    table.columns[0].type = jet::ColumnType::Text;
    std::vector<std::u16string> ids; // in storage order
    std::vector<bool> matches;       // whose title holds "7"
    for (int i = 0; i < kRows; ++i) {
        const int n = (i * 2797) % kRows; // every id once, out of order
        ids.push_back(i == kFailing ? failingId : idText(n));
        const std::string title = "Paper " + std::to_string(n) + " on reading pages in pieces";
        matches.push_back(title.find('7') != std::string::npos);
        table.rows.push_back({ids.back(), std::u16string(title.begin(), title.end()), u"Someone"_u,
                              std::int64_t{n % 30}, n % 2 == 0, u"f"_u});
    }
    folder.writeCatalogue({table});
    catalogue::Catalogue cat(folder.path());

    std::vector<catalogue::ArticleEntry> entries;
    EXPECT_EQ(fillError([&] { cat.loadListing(entries); }),
              "'" + std::string(failingId.begin(), failingId.end()) +
                  "' is not a valid integer value");
    std::vector<std::u16string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::find(sorted.begin(), sorted.end(), failingId) + 1, sorted.end());
    ASSERT_EQ(entries.size(), sorted.size());
    for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
        ASSERT_EQ(entries[k].id(), std::stoi(std::string(sorted[k].begin(), sorted[k].end())));
        ASSERT_TRUE(entries[k].complete());
    }
    EXPECT_FALSE(entries.back().has(catalogue::PartId));
    EXPECT_EQ(entries.back().paperKey(), u"poster\\f"); // its n is odd

    // The same with another thread taking part, as the window does while it waits for the load.
    std::vector<catalogue::ArticleEntry> helped;
    auto loading =
        std::async(std::launch::async, [&] { return fillError([&] { cat.loadListing(helped); }); });
    while (loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        cat.helpLoading();
    }
    EXPECT_EQ(loading.get(), fillError([&] { cat.loadListing(entries = {}); }));
    EXPECT_EQ(entryIds(helped), entryIds(entries));

    entries.clear();
    EXPECT_NE(fillError([&] { cat.search(u"7", {true, false}, entries); }), "");
    std::vector<std::int32_t> expected;
    for (int i = 0; i < kFailing; ++i) {
        if (matches[static_cast<std::size_t>(i)]) {
            expected.push_back(std::stoi(std::string(ids[i].begin(), ids[i].end())));
        }
    }
    ASSERT_TRUE(matches[kFailing]);
    expected.push_back(0); // the failed row, its id unread
    EXPECT_EQ(entryIds(entries), expected);
}

// What a fill gave: each entry's id, parts and texts, then the message of its failure.
std::vector<std::u16string>
fillOutcome(const std::function<void(std::vector<catalogue::ArticleEntry>&)>& fill) {
    std::vector<catalogue::ArticleEntry> entries;
    const std::string error = fillError([&] { fill(entries); });
    std::vector<std::u16string> out;
    for (const auto& e : entries) {
        const std::string head = std::to_string(e.id()) + " " + std::to_string(e.parts) + " ";
        out.push_back(std::u16string(head.begin(), head.end()) + e.title() + u"|" +
                      e.authorsLine() + u"|" + e.detailsLine() + u"|" + e.paperKey());
    }
    out.emplace_back(error.begin(), error.end());
    return out;
}

// A search begun before the papers' text matches come gives, once they come, what the search
// given them at once gives: the same entries, order and failure, whether a row they name was
// built ahead, left to be read again (a catalogue of more than what is built ahead), or failed
// to build; and with other fields chosen at the end, the search of those.
TEST(Search, APendingSearchGivesWhatTheSearchGivesAtOnce) {
    using catalogue::PaperTextMatch;
    struct Fixture {
        const char* label;
        jet::TableSpec table;
        std::vector<std::u16string> texts;
        std::vector<PaperTextMatch> matches;
    };
    std::vector<Fixture> fixtures;
    fixtures.push_back(
        {"a few rows",
         testsupport::articlesTable({
             {std::int64_t{5}, u"Deep networks"_u, u"Noor"_u, std::int64_t{3}, true, u"a"_u},
             {std::int64_t{2}, u"Other"_u, u"Smith"_u, std::int64_t{4}, false, u"b"_u},
             {std::int64_t{1}, u"Networks again"_u, u"Noor"_u, std::int64_t{1}, false, u"c"_u},
             {std::int64_t{9}, u"Moved paper"_u, u"Roe"_u, std::int64_t{1}, false, u"d"_u},
         }),
         {u"again"_u, u"networks"_u, u"Noor"_u},
         {{1, u"poster\\c"_u},
          {2, u"poster\\b"_u},
          {5, u"poster\\a"_u},
          {9, u"poster\\old"_u},
          {12, u"poster\\gone"_u}}});

    // Far more text than is built ahead; two rows' ids are no numbers: the one whose title
    // holds "7" fails a search of it, the other is passed over by the matches' check.
    constexpr int kRows = 12000;
    jet::TableSpec many = testsupport::articlesTable({});
    many.columns[0].type = jet::ColumnType::Text;
    std::vector<PaperTextMatch> manyMatches;
    for (int i = 0; i < kRows; ++i) {
        const int n = (i * 2797) % kRows + 1;
        std::string id = std::to_string(n);
        std::string title = "Paper " + std::to_string(n) + " on reading the rows of a catalogue";
        if (i == 40) {
            id += "x";
            title = "Paper x on nothing";
        } else if (i == 9001) {
            id += "x";
            title += " 7";
        }
        title.resize(200, '.');
        const bool oral = n % 2 == 0;
        const std::u16string file = u"f" + std::u16string(id.begin(), id.end());
        many.rows.push_back({std::u16string(id.begin(), id.end()),
                             std::u16string(title.begin(), title.end()), std::u16string(100, u'ن'),
                             std::int64_t{n % 30}, oral, file});
        if (n % 7 == 0 || i == 40) {
            // Some keys name the other folder or another file: those rows are not matches.
            manyMatches.push_back({n, (oral == (n % 3 != 0) ? u"oral\\"_u : u"poster\\"_u) +
                                          (n % 5 == 0 ? u"other"_u : file)});
        }
    }
    manyMatches.push_back({kRows + 5, u"poster\\gone"_u});
    std::sort(manyMatches.begin(), manyMatches.end(),
              [](const PaperTextMatch& a, const PaperTextMatch& b) { return a.id < b.id; });
    fixtures.push_back({"many rows", many, {u"7"_u, u"Paper 1234 "_u}, manyMatches});

    // No 'pages': an entry that a match adds fails after its authors, as search() fails.
    jet::TableSpec noPages = testsupport::articlesTable(
        {{std::int64_t{3}, u"Gamma"_u, u"C"_u, std::int64_t{1}, false, u"g"_u},
         {std::int64_t{4}, u"Delta"_u, u"D"_u, std::int64_t{1}, true, u"h"_u}});
    noPages.columns.erase(noPages.columns.begin() + 3);
    for (auto& row : noPages.rows) {
        row.erase(row.begin() + 3);
    }
    fixtures.push_back({"no pages", noPages, {u"Nothing"_u}, {{4, u"oral\\h"_u}}});

    const std::vector<PaperTextMatch> none;
    const std::vector<catalogue::SearchFields> choices = {
        {true, true}, {true, false}, {false, false}};
    for (const Fixture& f : fixtures) {
        ProgramFolder folder;
        folder.writeCatalogue({f.table});
        catalogue::Catalogue cat(folder.path());
        for (std::size_t t = 0; t < f.texts.size(); ++t) {
            for (std::size_t b = 0; b < choices.size(); ++b) {
                for (const std::vector<PaperTextMatch>* matches :
                     {static_cast<const std::vector<PaperTextMatch>*>(nullptr), &none,
                      &f.matches}) {
                    // The window chooses the title when the index fails with it unchosen.
                    for (catalogue::SearchFields ended :
                         {choices[b], catalogue::SearchFields{true, choices[b].authors}}) {
                        ended.paperText = matches;
                        SCOPED_TRACE(std::string(f.label) + ", text " + std::to_string(t) +
                                     ", fields " + std::to_string(b) + " ended as " +
                                     std::to_string(ended.title) + std::to_string(ended.authors) +
                                     ", matches " + std::to_string(matches ? matches->size() : 0));
                        catalogue::Catalogue::PendingSearch pending =
                            cat.beginSearch(f.texts[t], choices[b]);
                        const auto expected =
                            fillOutcome([&](auto& out) { cat.search(f.texts[t], ended, out); });
                        EXPECT_EQ(fillOutcome([&](auto& out) { pending.finish(ended, out); }),
                                  expected);
                    }
                }
            }
        }
    }
}

struct OpenFailure {
    const char* label;
    std::function<void(const ProgramFolder&)> prepare;
    const char* expected; // part of the message
};

TEST(Connection, ReportsWhyTheCatalogueCannotBeOpened) {
    const OpenFailure cases[] = {
        {"missing", [](const ProgramFolder&) {}, "data.mdb: the file does not exist"},
        {"not jet", [](const ProgramFolder& f) { f.writeFile("data.mdb", "hello, world"); },
         "data.mdb cannot be read"},
        {"empty file", [](const ProgramFolder& f) { f.writeFile("data.mdb", ""); },
         "data.mdb cannot be read"},
        {"no articles",
         [](const ProgramFolder& f) {
             jet::TableSpec other = testsupport::articlesTable({});
             other.name = u"papers";
             f.writeCatalogue({other});
         },
         "has no table 'articles'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProgramFolder folder;
        c.prepare(folder);
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        const std::string message = fillError([&] { cat.loadListing(entries); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(message.find(folder.path()), std::string::npos) << message;
    }
}

TEST(Connection, AcceptsACatalogueNamedInOtherLetterCase) {
    ProgramFolder folder;
    folder.writeCatalogue({testsupport::articlesTable({{std::int64_t{4}}})}, "DATA.MDB");
    EXPECT_EQ(entryIds(listing(folder)), (std::vector<std::int32_t>{4}));
}

#ifndef _WIN32
TEST(Connection, ShutsOutWritersWhileHeldAndFailsWhenAWriterHoldsIt) {
    ProgramFolder folder;
    folder.writeArticles({{std::int64_t{1}}});
    const std::string file = folder.path() + "data.mdb";
    {
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        cat.loadListing(entries);
        const int other = ::open(file.c_str(), O_RDWR);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0); // a writer is refused
        EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0); // a reader is not
        ::close(other);
    }
    const int writer = ::open(file.c_str(), O_RDWR);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    EXPECT_NE(fillError([&] {
                  cat.loadListing(entries);
              }).find("another program holds the file open for writing"),
              std::string::npos);
    ::close(writer);
    entries.clear();
    cat.loadListing(entries); // the next fill works once the writer is gone
    EXPECT_EQ(entries.size(), 1u);
}
#else
// Opens the file as another program would, sharing it with everyone; INVALID_HANDLE_VALUE and
// the error in GetLastError when refused.
HANDLE openAsAnotherProgram(const std::string& file, DWORD access, DWORD sharing) {
    return CreateFileW(std::filesystem::u8path(file).c_str(), access, sharing, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(Connection, ShutsOutWritersWhileHeldAndFailsWhenAWriterHoldsIt) {
    ProgramFolder folder;
    folder.writeArticles({{std::int64_t{1}}});
    const std::string file = folder.path() + "data.mdb";
    struct OtherOpen {
        const char* what;
        DWORD access;
        DWORD sharing;
        bool writes;
    } const others[] = {
        {"writer sharing everything", GENERIC_WRITE, kShareAll, true},
        {"reader and writer sharing reading", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, true},
        {"reader sharing everything", GENERIC_READ, kShareAll, false},
        {"reader sharing reading only", GENERIC_READ, FILE_SHARE_READ, false},
    };
    {
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        cat.loadListing(entries);
        for (const OtherOpen& other : others) {
            SCOPED_TRACE(other.what);
            // Writers are refused, readers let in.
            const HANDLE handle = openAsAnotherProgram(file, other.access, other.sharing);
            const DWORD error = GetLastError();
            EXPECT_EQ(handle == INVALID_HANDLE_VALUE, other.writes) << error;
            if (handle == INVALID_HANDLE_VALUE) {
                EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
            } else {
                CloseHandle(handle);
            }
        }
    }
    for (const OtherOpen& other : others) {
        SCOPED_TRACE(other.what);
        // The catalogue has let go of the file, and another program holds it: a writer makes
        // the open fail, a reader does not.
        const HANDLE holder = openAsAnotherProgram(file, other.access, other.sharing);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        const std::string message = fillError([&] { cat.loadListing(entries); });
        EXPECT_EQ(message.find("another program holds the file open for writing") !=
                      std::string::npos,
                  other.writes)
            << message;
        CloseHandle(holder);
        entries.clear();
        cat.loadListing(entries); // the next fill works once the other program is gone
        EXPECT_EQ(entries.size(), 1u);
    }
}

TEST(Connection, ProgramFolderAtADriveRootReadsDataMdbThere) {
    const testsupport::ScratchDrive drive;
    if (!drive.available()) {
        GTEST_SKIP() << drive.why();
    }
    const std::string root = drive.rootUtf8(); // "P:\"
    catalogue::Catalogue cat(root);
    std::vector<catalogue::ArticleEntry> entries;
    EXPECT_NE(fillError([&] {
                  cat.loadListing(entries);
              }).find(root + "data.mdb: the file does not exist"),
              std::string::npos);

    jet::Writer writer;
    writer.addTable(testsupport::articlesTable(
        {{std::int64_t{7}, u"T"_u, u"A"_u, std::int64_t{3}, true, u"p12"_u}}));
    writer.writeFile(root + "data.mdb");
    entries.clear();
    cat.loadListing(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id(), 7);
    EXPECT_EQ(entries[0].paperKey(), u"oral\\p12"_u);
}
#endif

TEST(Connection, OpensACatalogueInAFolderWithPersianLetters) {
    ProgramFolder folder;
    const std::string programFolder = folder.path() + "همایش ۱۴۰۳" +
                                      static_cast<char>(std::filesystem::path::preferred_separator);
    std::filesystem::create_directories(std::filesystem::u8path(programFolder));
    jet::Writer writer;
    writer.addTable(testsupport::articlesTable({{std::int64_t{2}}, {std::int64_t{1}}}));
    writer.writeFile(programFolder + "data.mdb");
    catalogue::Catalogue cat(programFolder);
    std::vector<catalogue::ArticleEntry> entries;
    cat.loadListing(entries);
    EXPECT_EQ(entryIds(entries), (std::vector<std::int32_t>{1, 2}));
}

} // namespace
