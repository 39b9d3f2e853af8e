// Damaged catalogues and hostile search texts through the catalogue's fills: every damage is
// a catalogue::Error of the file with a message that names the problem, in bounded time, and
// any search text is only data for the comparison.

#include "CatalogueDamage.h"
#include "catalogue/Catalogue.h"
#include "text/Utf8.h"

#include "JetFixture.h"
#include "ProgramFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using testsupport::ArticleRowSpec;
using testsupport::ProgramFolder;

std::u16string operator""_u(const char16_t* text, std::size_t size) {
    return {text, size};
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Rows of the usual table; the one long authors text is held in a chain of long-value pages.
std::vector<ArticleRowSpec> usualRows() {
    return {
        {std::int64_t{1}, u"First"_u, u"A. Author"_u, std::int64_t{8}, true, u"p1"_u},
        {std::int64_t{2}, u"Second"_u, std::u16string(10000, u'b'), std::int64_t{4}, false,
         u"p2"_u},
        {std::int64_t{3}, u"Third"_u, u"C. Author"_u, std::int64_t{2}, true, u"p3"_u},
    };
}

struct Outcome {
    std::string message;                      // "" when the fill threw nothing
    std::optional<catalogue::ErrorKind> kind; // none when the fill threw nothing
    double seconds = 0;
};

template <typename Fill> Outcome run(Fill&& fill) {
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
        fill();
    } catch (const catalogue::Error& e) {
        outcome.message = e.what();
        outcome.kind = e.kind();
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

std::set<std::int32_t> ids(const std::vector<catalogue::ArticleEntry>& entries) {
    std::set<std::int32_t> out;
    for (const auto& e : entries) {
        out.insert(e.id());
    }
    return out;
}

struct DamageCase {
    damage::Kind kind;
    const char* named; // a part of the message that names the problem
};

// Whatever is damaged, both fills fail with an error of the file that names the file and the
// problem, and soon: no crash, no hang. (A damaged definition of articles is read when the
// table is looked up, which once let the reader's own error past the fills.)
TEST(DamagedCatalogue, EveryFillFailsWithAnErrorNamingTheProblem) {
    const DamageCase cases[] = {
        {damage::Kind::TruncatedAtPage, "refers to page 13, beyond the end of the file (13 pages)"},
        {damage::Kind::TruncatedMidPage, "beyond the end of the file (13 pages)"},
        {damage::Kind::ZeroLength, "cannot be read: not a Jet database"},
        {damage::Kind::NotJet, "cannot be read: not a Jet database"},
        {damage::Kind::DamagedDefinition, "damaged table definition on page 7: 32767 columns"},
        {damage::Kind::DamagedRow, "damaged data page 10: row 1 lies outside the page"},
        {damage::Kind::LoopingChain, "its chain of pages loops"},
        {damage::Kind::UsagePastEnd,
         "the usage map of the table definition on page 7 refers to page 1014"},
        {damage::Kind::ValuePastEnd,
         "row 1 on page 10 of table articles: a long value chain refers to page 1014"},
    };
    for (const auto& c : cases) {
        ProgramFolder folder;
        folder.writeArticles(usualRows());
        const auto path = folder.root() / "data.mdb";
        writeBytes(path, damage::apply(c.kind, readBytes(path)));
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        const Outcome listing = run([&] { cat.loadListing(entries); });
        entries.clear();
        const Outcome search = run([&] {
            cat.search(u"", catalogue::SearchFields{true, true}, entries);
        });
        for (const Outcome* o : {&listing, &search}) {
            const char* fill = o == &listing ? "listing" : "search";
            SCOPED_TRACE(std::string(fill) + " of " + std::to_string(static_cast<int>(c.kind)));
            EXPECT_EQ(o->message.rfind("The catalogue " + folder.path() + "data.mdb", 0), 0u)
                << o->message;
            EXPECT_NE(o->message.find(c.named), std::string::npos) << o->message;
            EXPECT_EQ(o->kind, catalogue::ErrorKind::File);
            EXPECT_LT(o->seconds, 5.0);
        }
    }
}

// Damage to one row's value is that row's failed read: the entries before it stay, the row's
// own keeps what was set before the read, and the error names the row.
TEST(DamagedCatalogue, ADamagedValueFailsOnlyItsRow) {
    ProgramFolder folder;
    folder.writeArticles(usualRows());
    const auto path = folder.root() / "data.mdb";
    writeBytes(path, damage::apply(damage::Kind::ValuePastEnd, readBytes(path)));
    catalogue::Catalogue cat(folder.path());
    const std::string rowError = "damaged row 1 on page 10 of table articles";
    const std::uint16_t titleOnly = catalogue::PartTitle;
    struct Fill {
        const char* name;
        std::function<void(std::vector<catalogue::ArticleEntry>&)> run;
    };
    const Fill fills[] = {
        {"listing", [&](auto& out) { cat.loadListing(out); }},
        {"search",
         [&](auto& out) {
             cat.search(u"", catalogue::SearchFields{true, false}, out);
         }},
    };
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.name);
        std::vector<catalogue::ArticleEntry> entries;
        const Outcome o = run([&] { fill.run(entries); });
        EXPECT_NE(o.message.find(rowError), std::string::npos) << o.message;
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries[0].complete());
        EXPECT_EQ(entries[0].id(), 1);
        EXPECT_EQ(entries[1].title(), u"Second");
        EXPECT_EQ(entries[1].parts, titleOnly);              // the authors were the failed read
        EXPECT_EQ(entries[1].authorsLine(), u"نویسندگان: "); // set before it
    }
}

#ifndef _WIN32
// A catalogue that is no file, however it got there: an error at once, never a wait (a pipe
// opened for reading waits for a writer).
TEST(DamagedCatalogue, ACatalogueThatIsNoFileFailsAtOnce) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"pipe", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"folder", [](const auto& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        c.make(folder.root() / "data.mdb");
        catalogue::Catalogue cat(folder.path());
        std::vector<catalogue::ArticleEntry> entries;
        const Outcome o = run([&] { cat.loadListing(entries); });
        EXPECT_NE(o.message.find("not a regular file"), std::string::npos) << o.message;
        EXPECT_LT(o.seconds, 2.0);
    }
}

// Another program cuts the catalogue short or copies another file over it while the browser
// holds it (the lock is advisory): each fill reads the file as it is when the fill starts, one
// cut short as damaged (its usage map lists pages it no longer has), and the process goes on.
TEST(DamagedCatalogue, EachFillReadsTheFileAsItIsWhenItStarts) {
    ProgramFolder small;
    small.writeArticles(usualRows());
    const auto smallBytes = readBytes(small.root() / "data.mdb");
    std::vector<ArticleRowSpec> rows;
    for (int i = 1; i <= 1500; ++i) { // about 25 data pages: one block, read in storage order
        const std::u16string n = text::fromUtf8(std::to_string(10000 + i));
        rows.push_back({std::int64_t{i}, u"Title "_u + n, u"Author "_u + n, std::int64_t{4}, true,
                        u"p"_u + n});
    }
    ProgramFolder folder;
    folder.writeArticles(rows);
    const auto path = folder.root() / "data.mdb";
    const auto original = readBytes(path);
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    cat.loadListing(entries);
    ASSERT_EQ(entries.size(), rows.size());

    const auto search = [&](std::vector<catalogue::ArticleEntry>& found) {
        return run([&] { cat.search(u"", {true, true}, found); });
    };
    {
        SCOPED_TRACE("cut short");
        std::filesystem::resize_file(path, original.size() / 4096 * 4096 * 3 / 4);
        std::vector<catalogue::ArticleEntry> found;
        const Outcome o = search(found);
        EXPECT_EQ(o.kind, catalogue::ErrorKind::File);
        EXPECT_NE(o.message.find("The catalogue " + path.string() + " is damaged: "),
                  std::string::npos)
            << o.message;
    }
    {
        SCOPED_TRACE("another catalogue copied over it");
        writeBytes(path, smallBytes);
        std::vector<catalogue::ArticleEntry> found;
        EXPECT_EQ(search(found).message, "");
        EXPECT_EQ(ids(found), (std::set<std::int32_t>{1, 2, 3}));
    }
    {
        SCOPED_TRACE("written back");
        writeBytes(path, original);
        std::vector<catalogue::ArticleEntry> found;
        EXPECT_EQ(search(found).message, "");
        EXPECT_EQ(found.size(), rows.size());
    }
}
#endif

// A memo that is present but has no bytes at all (not even a long-value header) reads as
// empty text; the fills go on.
TEST(DamagedCatalogue, AMemoOfNoBytesReadsAsEmpty) {
    ProgramFolder folder;
    folder.writeArticles(usualRows());
    const auto path = folder.root() / "data.mdb";
    writeBytes(path, damage::apply(damage::Kind::EmptyLongValue, readBytes(path)));
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    cat.loadListing(entries);
    cat.search(u"First", catalogue::SearchFields{true, true}, entries);
    ASSERT_EQ(entries.size(), 4u);
    for (const auto* e : {&entries[0], &entries[3]}) {
        EXPECT_TRUE(e->complete());
        EXPECT_EQ(e->authorsLine(), u"نویسندگان: ");
    }
}

// Rows whose authors all lead to the long-value rows of the first row's: read whole, each row
// would yield the first one's authors again, so that a file of a few MB gives gigabytes of
// entries. The rows lie in blocks that threads read side by side, and the fill fails however
// they meet the shared rows: the file is damaged.
TEST(DamagedCatalogue, AuthorsSharedByManyRowsFailTheFill) {
    ProgramFolder folder;
    std::vector<ArticleRowSpec> rows;
    for (std::int64_t id = 1; id <= 1500; ++id) {
        const std::size_t authors = id == 1 ? 20000 : 100; // a chain of rows, then one row each
        rows.push_back({id, std::u16string(250, u'پ'), std::u16string(authors, u'ب'),
                        std::int64_t{4}, true, u"p"_u});
    }
    folder.writeArticles(rows);
    const auto path = folder.root() / "data.mdb";
    std::vector<std::uint8_t> bytes = readBytes(path);
    ASSERT_EQ(jettest::shareFirstLongValue(bytes), rows.size());
    writeBytes(path, bytes);
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    const Outcome listing = run([&] { cat.loadListing(entries); });
    entries.clear();
    const Outcome search = run([&] {
        cat.search(u"ب", catalogue::SearchFields{false, true}, entries);
    });
    for (const Outcome* o : {&listing, &search}) {
        SCOPED_TRACE(o == &listing ? "listing" : "search");
        EXPECT_EQ(o->message.rfind("The catalogue " + folder.path() + "data.mdb is damaged: ", 0),
                  0u)
            << o->message;
        EXPECT_NE(o->message.find("of table articles: damaged long value: row "), std::string::npos)
            << o->message;
        EXPECT_NE(o->message.find(" holds another value too"), std::string::npos);
    }
}

std::u16string repeated(std::u16string_view piece, std::size_t times) {
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i) {
        out.append(piece);
    }
    return out;
}

// Any text searches without an error and finds just what its LIKE meaning says: '%' and '_'
// are wildcards, a control character is a space, everything else (quotes, brackets,
// backslashes, lone surrogates of a broken paste) is itself; long texts take no long time;
// nothing else changes.
TEST(SearchText, AnyTextIsOnlyDataForTheMatch) {
    ProgramFolder folder;
    const auto row = [](std::int64_t id, jet::Value title, std::u16string aut) {
        return ArticleRowSpec{id, std::move(title), std::move(aut), std::int64_t{1}, false, u"f"_u};
    };
    folder.writeArticles({
        row(1, u"50% off"_u, u"A"_u),
        row(2, u"a_b"_u, u"B"_u),
        row(3, u"[x] brackets"_u, u"C"_u),
        row(4, u"back\\slash"_u, u"D"_u),
        row(5, u"quote \"q\" and 'a'"_u, u"E"_u),
        row(6, u"tab\there"_u, u"F"_u),
        row(7, u"مقاله\u200Cها"_u, u"G"_u),
        row(8,
            u"bad\xD800"
            u"end"_u,
            u"H"_u),
        row(9, std::monostate{}, u"%"_u),
    });
    const auto path = folder.root() / "data.mdb";
    const auto before = readBytes(path);
    const std::set<std::int32_t> titled{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        std::u16string text;
        catalogue::SearchFields fields;
        std::set<std::int32_t> expected;
    };
    const catalogue::SearchFields title{true, false};
    const Case cases[] = {
        {u"%"_u, title, titled},
        {u"_"_u, title, titled},
        {u"%"_u, {false, true}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {u"50%"_u, title, {1}},
        {u"a_b"_u, title, {2}},
        {u"[x]"_u, title, {3}},
        {u"["_u, title, {3}},
        {u"]"_u, {true, true}, {3}},
        {u"\\"_u, title, {4}},
        {u"\\s"_u, title, {4}},
        {u"\""_u, title, {5}},
        {u"'"_u, title, {5}},
        {u"\t"_u, title, {1, 3, 5, 6}}, // a space, as the tab of row 6 is
        {u"\n"_u, title, {1, 3, 5, 6}},
        {std::u16string(1, u'\0'), title, {1, 3, 5, 6}},
        {u"\x01\x1F\x7F"_u, title, {}},
        {u"مقالهها"_u, title, {7}}, // the zero-width non-joiner is ignored
        {u"\xD800"_u, title, {8}},
        {u"\xDC00"_u, title, {}},
        {u"d\xD800"
         u"e"_u,
         title,
         {8}},
        {u"'; delete from articles; --"_u, {true, true}, {}},
        {std::u16string(10000, u'x'), {true, true}, {}},
        {std::u16string(10000, u'%'), title, titled},
        {repeated(u"_%", 5000), {true, true}, {}},
        {repeated(u"a%", 5000), title, {}},
        {repeated(u"\xD800", 10000), title, {}},
    };
    catalogue::Catalogue cat(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE("text of " + std::to_string(c.text.size()) + " units starting with " +
                     std::to_string(static_cast<int>(c.text[0])));
        std::vector<catalogue::ArticleEntry> entries;
        const Outcome o = run([&] { cat.search(c.text, c.fields, entries); });
        EXPECT_EQ(o.message, "");
        EXPECT_EQ(ids(entries), c.expected);
        EXPECT_LT(o.seconds, 2.0);
    }
    std::vector<catalogue::ArticleEntry> listing;
    cat.loadListing(listing);
    EXPECT_EQ(listing.size(), 9u);
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
