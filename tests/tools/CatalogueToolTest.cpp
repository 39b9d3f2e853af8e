#include "ProgramFolder.h"
#include "ScratchDrive.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using testsupport::ProgramFolder;

using Result = tooltest::ToolResult;
const auto run = tooltest::runTool;

const char* const kCatalogueCsv = "id,title,aut,pages,exdata,filename\n"
                                  "2,\"Deep, learning\",\"A, B\",12,true,p2\n"
                                  "1,مقاله فارسی,الف,,no,\"\"\n"
                                  ",\"He said \"\"hi\"\"\",,3,0,\n";

TEST(CatalogueTool, BuildsACatalogueAndDumpsItAsJsonLinesAndCsv) {
    ProgramFolder folder;
    folder.writeFile("in.csv", kCatalogueCsv);
    const std::string mdb = folder.path() + "data.mdb";
    ASSERT_EQ(run({"build", folder.path() + "in.csv", "-o", mdb}).code, 0);

    EXPECT_EQ(run({"tables", mdb}).out, "articles\n");
    const Result jsonl = run({"dump", mdb});
    EXPECT_EQ(jsonl.code, 0) << jsonl.err;
    EXPECT_EQ(jsonl.out, "{\"id\":2,\"title\":\"Deep, learning\",\"aut\":\"A, B\",\"pages\":12,"
                         "\"exdata\":true,\"filename\":\"p2\"}\n"
                         "{\"id\":1,\"title\":\"مقاله فارسی\",\"aut\":\"الف\",\"pages\":null,"
                         "\"exdata\":false,\"filename\":\"\"}\n"
                         "{\"id\":null,\"title\":\"He said \\\"hi\\\"\",\"aut\":null,\"pages\":3,"
                         "\"exdata\":false,\"filename\":null}\n");
    const Result csv = run({"dump", mdb, "--format", "csv", "--table", "ARTICLES"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out, "id,title,aut,pages,exdata,filename\r\n"
                       "2,\"Deep, learning\",\"A, B\",12,true,p2\r\n"
                       "1,مقاله فارسی,الف,,false,\"\"\r\n"
                       ",\"He said \"\"hi\"\"\",,3,false,\r\n");
}

TEST(CatalogueTool, TypedColumnsKeepTheirValuesExactly) {
    ProgramFolder folder;
    folder.writeFile(
        "in.csv", "n:autonumber,d:double,s:single,c:currency,t:datetime,b:byte,m:memo,x:text(3)\n"
                  ",0.1,0.1,-12.3456,2024-02-29T13:45:10.250,255,long text,abc\n"
                  "7,1e300,-2.5,0,1899-12-30,0,,\n");
    const std::string mdb = folder.path() + "t.mdb";
    const Result built = run({"build", folder.path() + "in.csv", "-o", mdb, "--table", "t"});
    ASSERT_EQ(built.code, 0) << built.err;
    const Result dumped = run({"dump", mdb, "--table", "t"});
    EXPECT_EQ(dumped.out,
              "{\"n\":1,\"d\":0.1,\"s\":0.1,\"c\":-12.3456,\"t\":\"2024-02-29T13:45:10.250\","
              "\"b\":255,\"m\":\"long text\",\"x\":\"abc\"}\n"
              "{\"n\":7,\"d\":1e+300,\"s\":-2.5,\"c\":0,\"t\":\"1899-12-30T00:00:00\",\"b\":0,"
              "\"m\":null,\"x\":null}\n");
}

struct BadInput {
    const char* label;
    const char* csv;
    const char* message; // part of stderr
};

TEST(CatalogueTool, BadInputNamesLineAndColumnAndWritesNoFile) {
    const std::string longTitle =
        "id,title,aut,pages,exdata,filename\n1," + std::string(256, 'x') + ",A,1,true,p1\n";
    const BadInput cases[] = {
        {"text too long", "t:text(3)\nabcd\n", ":2: column 't': the text has 4 characters"},
        {"title too long", longTitle.c_str(),
         ":2: column 'title': the text has 256 characters; the column holds 255 (for longer "
         "texts, type it as memo in the header: title:memo)"},
        {"not a number", "n:long\n1\nx\n", ":3: column 'n': 'x' is not a whole number"},
        {"out of range", "n:byte\n256\n", ":2: column 'n': '256' is not a whole number from 0"},
        {"ragged row", "a,b\n1,2\n3\n", ":3: 1 fields; the header has 2"},
        {"bad yes/no", "b:yesno\nmaybe\n", "'maybe' is not a Yes/No value"},
        {"bad date", "d:datetime\n2023-02-29\n", "'2023-02-29' is not a date"},
        {"unknown type", "a:float\n1\n", ":1: column 'a': unknown type 'float'"},
        {"open quote", "a\n\"abc\n", "line 2: a quoted field is not closed"},
        {"currency places", "c:currency\n1.23456\n", "is not an amount"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProgramFolder folder;
        folder.writeFile("in.csv", c.csv);
        const std::string mdb = folder.path() + "out.mdb";
        const Result r = run({"build", folder.path() + "in.csv", "-o", mdb});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(mdb));
    }
}

TEST(CatalogueTool, UsageErrorsExitTwoAndHelpIsOffered) {
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({"frobnicate"}).code, 2);
    EXPECT_EQ(run({"dump"}).code, 2);
    EXPECT_EQ(run({"dump", "x.mdb", "--format", "xml"}).code, 2);
    EXPECT_EQ(run({"build", "in.csv"}).code, 2);
    for (const char* command : {"tables", "dump", "build", "check", "index"}) {
        const Result help = run({command, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find(std::string("paperdesk-catalogue ") + command), std::string::npos);
    }
    const Result missing = run({"tables", "/nonexistent/x.mdb"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("/nonexistent/x.mdb"), std::string::npos);
}

TEST(CatalogueTool, CheckReportsUnreadableRowsDuplicatesAndPapersMissingOrUnnamed) {
    ProgramFolder folder;
    jet::TableSpec table = testsupport::articlesTable({});
    table.columns[0].type = jet::ColumnType::Text; // id as text, to hold a bad one
    const auto row = [](const char16_t* id, bool oral, const char16_t* file) {
        return std::vector<jet::Value>{
            std::u16string(id),  std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1}, oral,
            std::u16string(file)};
    };
    table.rows = {row(u"1", true, u"p1"), row(u"1", false, u"Sub\\P2"), row(u"x", true, u"p3"),
                  row(u"4", false, u"gone")};
    folder.writeCatalogue({table});
    folder.writeFile("articles/oral/p1.pdf", "%PDF-1.4");
    folder.writeFile("articles/poster/sub/p2.PDF", "%PDF-1.4"); // found regardless of case
    folder.writeFile("articles/oral/p3.pdf", "%PDF-1.4");
    folder.writeFile("articles/oral/stray.pdf", "%PDF-1.4");

    const Result r = run({"check", folder.path()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find("row 3: 'x' is not a valid integer value"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("id 1 is used by rows 1, 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("row 4 (id 4): the paper articles/poster/gone.pdf is missing"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("articles/oral/stray.pdf: no row names this paper"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("p1.pdf"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("p2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4 rows checked, 4 problems"), std::string::npos) << r.out;

    ProgramFolder clean;
    clean.writeArticles({{std::int64_t{1}, std::u16string(u"T"), std::u16string(u"A"),
                          std::int64_t{2}, true, std::u16string(u"p")}});
    clean.writeFile("articles/oral/p.pdf", "%PDF-1.4");
    const Result ok = run({"check", clean.path()});
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("1 rows checked, 0 problems"), std::string::npos);

    ProgramFolder empty;
    const Result none = run({"check", empty.path()});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("data.mdb"), std::string::npos);
}

// Papers that cannot be PDFs, found by their first bytes whether or not there is a text index.
TEST(CatalogueTool, CheckReportsEmptyPapersAndPapersThatAreNoPdf) {
    ProgramFolder folder;
    const auto paper = [](std::int64_t id, const char16_t* file) {
        return testsupport::ArticleRowSpec{
            id,   std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1},
            true, std::u16string(file)};
    };
    folder.writeArticles(
        {paper(1, u"empty"), paper(2, u"word"), paper(3, u"short"), paper(4, u"good")});
    folder.writeFile("articles/oral/empty.pdf", "");
    folder.writeFile("articles/oral/word.pdf", "PK\x03\x04 a document saved as .pdf");
    folder.writeFile("articles/oral/short.pdf", "%PDF");
    folder.writeFile("articles/oral/good.pdf", "%PDF-1.7\n");
    const Result r = run({"check", folder.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "row 1 (id 1): the paper articles/oral/empty.pdf is empty (0 bytes)\n"
                     "row 2 (id 2): the paper articles/oral/word.pdf is not a PDF (it does not "
                     "start with %PDF-)\n"
                     "row 3 (id 3): the paper articles/oral/short.pdf is not a PDF (it does not "
                     "start with %PDF-)\n"
                     "4 rows checked, 3 problems\n");
}

// The same report on every machine, whatever order the file system lists the files in.
TEST(CatalogueTool, CheckReportsUnnamedPapersInTheOrderOfTheirNames) {
    ProgramFolder folder;
    folder.writeArticles({});
    for (const char* paper : {"articles/oral/c.pdf", "articles/oral/a.pdf", "articles/ب.pdf",
                              "articles/B.PDF", "articles/oral/b/z.pdf", "articles/اَ.pdf"}) {
        folder.writeFile(paper, "%PDF-1.4");
    }
    const Result r = run({"check", folder.path()});
    EXPECT_EQ(r.out, "articles/B.PDF: no row names this paper\n"
                     "articles/oral/a.pdf: no row names this paper\n"
                     "articles/oral/b/z.pdf: no row names this paper\n"
                     "articles/oral/c.pdf: no row names this paper\n"
                     "articles/اَ.pdf: no row names this paper\n"
                     "articles/ب.pdf: no row names this paper\n"
                     "0 rows checked, 6 problems\n");
}

#ifndef _WIN32
// A paper key passes the lexical check, but the file it names is a link that leaves articles.
TEST(CatalogueTool, CheckReportsPapersWhoseLinksLeaveTheArticlesFolder) {
    ProgramFolder folder;
    ProgramFolder elsewhere;
    elsewhere.writeFile("secret.pdf", "secret");
    folder.writeArticles({
        {std::int64_t{1}, std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1}, true,
         std::u16string(u"out")},
        {std::int64_t{2}, std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1}, false,
         std::u16string(u"alias")},
    });
    folder.writeFile("articles/poster/p2.pdf", "%PDF-1.4");
    std::filesystem::create_directories(folder.root() / "articles/oral");
    std::filesystem::create_symlink(elsewhere.root() / "secret.pdf",
                                    folder.root() / "articles/oral/out.pdf");
    std::filesystem::create_symlink("p2.pdf", folder.root() / "articles/poster/alias.pdf");
    const Result r = run({"check", folder.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "row 1 (id 1): The paper key \"oral\\out\" does not name a file inside the "
                     "articles folder; the paper is refused.\n"
                     "2 rows checked, 1 problem\n");
}
#endif

// Names come from the catalogue and the disc; none of their characters may drive the terminal.
TEST(CatalogueTool, CheckShowsControlCharactersEscaped) {
    ProgramFolder folder;
    folder.writeArticles({
        {std::int64_t{1}, std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1}, true,
         std::u16string(u"\x1b[2Jgone")},
        {std::int64_t{2}, std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1}, false,
         std::u16string(u"tab\there\u0085\x7f")},
    });
    std::filesystem::create_directories(folder.root() / "articles");
#ifndef _WIN32 // no Windows name holds a control character
    folder.writeFile("articles/oral/\a\x1b]0;title\x07.pdf", "%PDF-1.4");
    folder.writeFile("articles/oral/latin1 \xe9t\xe9.pdf", "%PDF-1.4"); // not UTF-8
#endif
    const Result r = run({"check", folder.path()});
    const std::string fromCatalogue =
        "row 1 (id 1): the paper articles/oral/\\x1b[2Jgone.pdf is missing\n"
        "row 2 (id 2): the paper articles/poster/tab\\x09here\\u0085\\x7f.pdf is missing\n";
#ifndef _WIN32
    EXPECT_EQ(r.out, fromCatalogue +
                         "articles/oral/\\x07\\x1b]0;title\\x07.pdf: no row names this paper\n"
                         "articles/oral/latin1 \\xe9t\\xe9.pdf: no row names this paper\n"
                         "2 rows checked, 4 problems\n");
#else
    EXPECT_EQ(r.out, fromCatalogue + "2 rows checked, 2 problems\n");
#endif
}

#ifdef _WIN32
TEST(CatalogueTool, ChecksAProgramFolderAtADriveRoot) {
    const testsupport::ScratchDrive drive;
    if (!drive.available()) {
        GTEST_SKIP() << drive.why();
    }
    jet::Writer writer;
    writer.addTable(
        testsupport::articlesTable({{std::int64_t{1}, std::u16string(u"T"), std::u16string(u"A"),
                                     std::int64_t{2}, true, std::u16string(u"p1")},
                                    {std::int64_t{2}, std::u16string(u"T"), std::u16string(u"A"),
                                     std::int64_t{2}, false, std::u16string(u"p2")}}));
    writer.writeFile(drive.rootUtf8() + "data.mdb");
    const std::filesystem::path paper = drive.root() + L"articles\\oral\\p1.pdf";
    std::filesystem::create_directories(paper.parent_path());
    std::ofstream(paper, std::ios::binary) << "%PDF-1.4";

    const Result r = run({"check", drive.rootUtf8()});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "row 2 (id 2): the paper articles/poster/p2.pdf is missing\n"
                     "2 rows checked, 1 problem\n");
}
#endif

} // namespace
