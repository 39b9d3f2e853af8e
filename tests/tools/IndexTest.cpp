#include "PaperText.h"
#include "ProgramFolder.h"
#include "TemporaryFolder.h"
#include "ToolRun.h"

#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ArticleRowSpec;
using testsupport::ProgramFolder;
using Result = tooltest::ToolResult;
const auto run = tooltest::runTool;

[[maybe_unused]] ArticleRowSpec paperRow(std::int64_t id, bool oral, const char16_t* file) {
    return {id,   std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1},
            oral, std::u16string(file)};
}

#if defined(PAPERDESK_HAVE_POPPLER) && defined(PAPERDESK_MAKE_PDF)

// The papers' texts: pages split by form feeds, lines by line breaks. Qt draws the Persian
// shaped, as presentation forms in visual order.
const char* const kPersianPaper =
    "یادگیری فدرال روی تصاویر پزشکی\n"
    "مقاله‌ای درباره‌ی امنیت شبکه‌ها و كتاب علي\n"
    "دقت مدل در سال ۱۴۰۲ به ۹۵ درصد رسید.\n"
    "The method of Rahimi uses شبکه عصبی for images.\f"
    "Second page: Federated learning on medical images.\n"
    "متن فارسی with English inside و ۱۲۳ عدد";
const char* const kEnglishPaper = "Deep learning for graphs.\nA second line of English text.";
// Already presentation forms (alef, lam, meem, alef, noon) as some PDFs hold them.
const char* const kPresentationFormsPaper = "\uFE8D\uFEDF\uFEE4\uFE8E\uFEE7";

// A PDF whose pages open only with a password that nobody has.
std::string encryptedPdf() {
    const std::string id = "<" + std::string(32, '3') + ">";
    return cataloguetool::pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + std::string(64, '1') + "> /U <" +
             std::string(64, '2') + "> >>"},
        "/Encrypt 4 0 R /ID [" + id + " " + id + "]");
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Draws each text as a PDF at its place below the folder; an empty text is a page without
// text.
void writePdfs(const ProgramFolder& folder,
               const std::vector<std::pair<std::string, std::string>>& papers) {
    std::string command = shellQuoted(PAPERDESK_MAKE_PDF);
    for (std::size_t i = 0; i < papers.size(); ++i) {
        const std::string textFile = "texts/" + std::to_string(i) + ".txt";
        folder.writeFile(textFile, papers[i].second);
        const fs::path pdf = folder.root() / fs::u8path(papers[i].first);
        fs::create_directories(pdf.parent_path());
        command += " " + shellQuoted((folder.root() / textFile).string()) + " " +
                   shellQuoted(pdf.string());
    }
    ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void setModified(const fs::path& file, std::chrono::seconds fromNow) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + fromNow);
}

// One paper of each kind the index meets.
class IndexedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.writeArticles({paperRow(1, true, u"fa"), paperRow(2, false, u"en"),
                                paperRow(3, true, u"forms"), paperRow(4, true, u"scan"),
                                paperRow(5, true, u"gone"), paperRow(6, false, u"damaged"),
                                paperRow(7, false, u"locked")});
        writePdfs(m_folder, {{"articles/oral/fa.pdf", kPersianPaper},
                             {"articles/poster/en.pdf", kEnglishPaper},
                             {"articles/oral/forms.pdf", kPresentationFormsPaper},
                             {"articles/oral/scan.pdf", ""}});
        m_folder.writeFile("articles/poster/damaged.pdf", "%PDF-1.4\n1 0 obj garbage");
        m_folder.writeFile("articles/poster/locked.pdf", encryptedPdf());
    }

    fs::path indexFile() const { return textindex::indexPath(m_folder.root()); }

    ProgramFolder m_folder;
};

TEST_F(IndexedFolder, IndexesEveryReadablePaperAndReportsTheOthers) {
    const Result r = run({"index", m_folder.path(), "--jobs", "3"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "4 papers indexed, 1 without text, 3 not indexed\n");
    EXPECT_EQ(r.err, "row 5 (id 5, oral\\gone): the paper articles/oral/gone.pdf is missing\n"
                     "row 4 (id 4, oral\\scan): articles/oral/scan.pdf holds no text (scanned "
                     "pages?); recorded without text\n"
                     "row 6 (id 6, poster\\damaged): articles/poster/damaged.pdf is not a "
                     "readable PDF; it was not indexed\n"
                     "row 7 (id 7, poster\\locked): articles/poster/locked.pdf is encrypted; it "
                     "was not indexed\n");

    const textindex::IndexReader reader(indexFile());
    std::vector<std::pair<std::int32_t, bool>> states;
    for (const auto& paper : reader.papers()) {
        states.emplace_back(paper.paper.id, paper.hasText);
    }
    EXPECT_EQ(states, (std::vector<std::pair<std::int32_t, bool>>{
                          {1, true}, {2, true}, {3, true}, {4, false}}));
    EXPECT_EQ(reader.paperText(4), std::u16string());
    EXPECT_EQ(reader.paperText(5), std::nullopt);

    struct Search {
        const char16_t* text;
        std::vector<std::int32_t> ids;
    };
    const Search searches[] = {
        {u"یادگیری فدرال", {1}},
        {u"کتاب علی", {1}},                         // Arabic kaf and yeh in the paper
        {u"مقالهای", {1}},                          // the zero-width non-joiner is not compared
        {u"پزشکی مقاله", {1}},                      // over a line's end
        {u"فارسی with English inside و 123", {1}},  // a mixed line in reading order
        {u"سال 1402 به 95 درصد", {1}},              // numbers inside a Persian line
        {u"Rahimi uses شبکه عصبی for images", {1}}, // an English line on a Persian page
        {u"for images. Second page", {1}},          // over a page's end
        {u"FEDERATED learning on", {1}},            // the second page
        {u"deep learning", {2}},
        {u"learning", {1, 2}},
        {u"المان", {3}},
        {u"graphs. A second", {2}},
        {u"no such phrase", {}},
    };
    for (const auto& search : searches) {
        std::vector<std::int32_t> ids;
        for (const auto& match : reader.search(search.text)) {
            ids.push_back(match.id);
        }
        EXPECT_EQ(ids, search.ids) << text::toUtf8(search.text);
    }
}

// The output of check without its line of the estimated first search, whose figures follow the
// index's sizes.
std::string withoutEstimate(const std::string& out) {
    const std::string line = "the first search of the papers' text takes about ";
    const auto at = out.find(line);
    if (at == std::string::npos || (at > 0 && out[at - 1] != '\n')) {
        return out;
    }
    return out.substr(0, at) + out.substr(out.find('\n', at) + 1);
}

// The papers that the index reads whole, each named by a row.
void keepReadablePapers(const ProgramFolder& folder) {
    fs::remove(folder.root() / "articles/poster/damaged.pdf");
    fs::remove(folder.root() / "articles/poster/locked.pdf");
    folder.writeArticles({paperRow(1, true, u"fa"), paperRow(2, false, u"en"),
                          paperRow(3, true, u"forms"), paperRow(4, true, u"scan")});
}

TEST_F(IndexedFolder, CheckComparesTheIndexWithTheCatalogueAndThePapers) {
    keepReadablePapers(m_folder);
    ASSERT_EQ(run({"index", m_folder.path()}).code, 0);
    const Result clean = run({"check", m_folder.path()});
    EXPECT_EQ(clean.code, 0) << clean.out;
    EXPECT_EQ(withoutEstimate(clean.out),
              "warning: row 4 (id 4): the paper holds no text (scanned pages?); the "
              "text search cannot find it\n"
              "4 rows checked, 0 problems, 1 warning\n");
    EXPECT_NE(clean.out.find("\nthe first search of the papers' text takes about 0."),
              std::string::npos)
        << clean.out;
    EXPECT_NE(clean.out.find(" s from a DVD and 0."), std::string::npos) << clean.out;

    // Against what the index was made from: a copy with new times is the same disc; a paper or
    // the catalogue whose bytes differ is named; an index of the format before is refused.
    const fs::path english = m_folder.root() / "articles/poster/en.pdf";
    const fs::path catalogue = m_folder.root() / "data.mdb";
    const std::string englishBytes = readBytes(english);
    const std::string catalogueBytes = readBytes(catalogue);
    const std::string indexBytes = readBytes(indexFile());
    std::string oneByte = englishBytes;
    oneByte[oneByte.size() / 2] ^= 0x20;
    std::string oldFormat = indexBytes;
    oldFormat[8] = 3; // the format's version, little-endian
    const testsupport::TemporaryFolder copies;
    const std::string warning = clean.out.substr(0, clean.out.find('\n') + 1);
    const std::string stale = "the text index data-text.idx is stale: ";
    const std::string again = "; build it again with paperdesk-catalogue index\n";
    // The estimate of a first search from slow media, which comes after the problems.
    const std::size_t estimateAt = clean.out.find("the first search of the papers' text");
    ASSERT_NE(estimateAt, std::string::npos) << clean.out;
    const std::string estimate =
        clean.out.substr(estimateAt, clean.out.find('\n', estimateAt) + 1 - estimateAt);
    const struct {
        const char* name;
        std::function<fs::path()> change; // gives the folder to check
        std::string out;                  // what check says, or a part of it
    } cases[] = {
        {"a copy, every file newer than the index",
         [&] {
             const fs::path copy = copies.path() / "copy";
             fs::copy(m_folder.root(), copy, fs::copy_options::recursive);
             for (const auto& entry : fs::recursive_directory_iterator(copy)) {
                 setModified(entry.path(), std::chrono::hours(1));
             }
             return copy;
         },
         clean.out},
        {"one byte of a paper, the same size",
         [&] {
             writeBytes(english, oneByte);
             return m_folder.root();
         },
         warning + stale + "articles/poster/en.pdf has changed since it was made (its content)" +
             again + estimate + "4 rows checked, 1 problem, 1 warning\n"},
        {"a paper of another size",
         [&] {
             writeBytes(english, englishBytes + "\n");
             return m_folder.root();
         },
         warning + stale + "articles/poster/en.pdf has changed since it was made (its size)" +
             again + estimate + "4 rows checked, 1 problem, 1 warning\n"},
        {"the catalogue, another title",
         [&] {
             ArticleRowSpec retitled = paperRow(1, true, u"fa");
             retitled.title = std::u16string(u"Another title");
             m_folder.writeArticles({retitled, paperRow(2, false, u"en"),
                                     paperRow(3, true, u"forms"), paperRow(4, true, u"scan")});
             return m_folder.root();
         },
         warning + stale + "data.mdb has changed since it was made (its content)" + again +
             estimate + "4 rows checked, 1 problem, 1 warning\n"},
        {"an index of the format before",
         [&] {
             writeBytes(indexFile(), oldFormat);
             return m_folder.root();
         },
         " is of format 3, not 5: build it again with paperdesk-catalogue index\n"
         "4 rows checked, 1 problem\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = run({"check", c.change().string()});
        EXPECT_EQ(r.code, c.out == clean.out ? 0 : 1);
        EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out);
        writeBytes(english, englishBytes);
        writeBytes(catalogue, catalogueBytes);
        writeBytes(indexFile(), indexBytes);
    }

    // Rows changed after the index was built.
    m_folder.writeFile("articles/oral/new.pdf", "%PDF-1.4");
    m_folder.writeArticles({paperRow(1, false, u"en"), paperRow(2, false, u"en"),
                            paperRow(3, true, u"forms"), paperRow(7, true, u"new")});
    const Result changed = run({"check", m_folder.path()});
    EXPECT_EQ(changed.code, 1);
    EXPECT_EQ(withoutEstimate(changed.out),
              "articles/oral/fa.pdf: no row names this paper\n"
              "articles/oral/scan.pdf: no row names this paper\n"
              "row 1 (id 1): the text index holds id 1 for the paper key \"oral\\fa\", not "
              "\"poster\\en\"\n"
              "row 4 (id 7): the paper is not in the text index data-text.idx\n"
              "the text index holds id 4 (paper key \"oral\\scan\"), which no row has\n" +
                  stale + "data.mdb has changed since it was made (its content)" + again +
                  "4 rows checked, 6 problems\n");
}

TEST_F(IndexedFolder, AnIndexThatCannotBeReadIsOneProblemAndAFailedBuildKeepsIt) {
    keepReadablePapers(m_folder);
    m_folder.writeFile("data-text.idx", "not an index");
    const Result damaged = run({"check", m_folder.path()});
    EXPECT_EQ(damaged.code, 1);
    const std::string line = "the text index data-text.idx cannot be read: ";
    EXPECT_EQ(damaged.out.substr(0, line.size()), line) << damaged.out;
    EXPECT_EQ(damaged.out.substr(damaged.out.find('\n') + 1), "4 rows checked, 1 problem\n");

    ASSERT_EQ(run({"index", m_folder.path()}).code, 0);
    fs::rename(m_folder.root() / "articles", m_folder.root() / "elsewhere");
    const Result none = run({"index", m_folder.path()});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no paper could be indexed; the previous index, if any, is left as "
                            "it was\n"),
              std::string::npos)
        << none.err;
    fs::rename(m_folder.root() / "elsewhere", m_folder.root() / "articles");
    m_folder.writeFile("data.mdb", "not a catalogue");
    EXPECT_EQ(run({"index", m_folder.path()}).code, 1);
    const textindex::IndexReader reader(indexFile());
    EXPECT_EQ(reader.papers().size(), 4u);
}

#endif

#ifndef PAPERDESK_HAVE_POPPLER
TEST(IndexCommand, SaysThatABuildWithoutAPdfLibraryCannotIndex) {
    ProgramFolder folder;
    folder.writeArticles({paperRow(1, true, u"p")});
    const Result r = run({"index", folder.path()});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "paperdesk-catalogue: this build cannot extract text from PDF files; build "
                     "the index with paperdesk-catalogue on Linux\n");
    EXPECT_FALSE(fs::exists(textindex::indexPath(folder.root())));
}
#endif

} // namespace
