// Papers that would take the PDF library's memory or time without end cost one paper each: the
// others are indexed, the run says what it left out, and nothing stays behind it.
#include "PaperText.h"
#include "ProgramFolder.h"
#include "ToolRun.h"

#include "textindex/TextIndex.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifdef PAPERDESK_HAVE_POPPLER

namespace {

namespace fs = std::filesystem;
using testsupport::ArticleRowSpec;
using testsupport::ProgramFolder;

ArticleRowSpec paperRow(std::int64_t id, const char16_t* file) {
    return {id,   std::u16string(u"T"), std::u16string(u"A"), std::int64_t{1},
            true, std::u16string(file)};
}

std::string stream(const std::string& dictionary, const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " " + dictionary + " >>\nstream\n" + data +
           "\nendstream";
}

std::string deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// One page with the given content stream and resources; object 5 is the font F1.
std::vector<std::string> onePage(const std::string& contents, const std::string& resources) {
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources "
            "<< /Font << /F1 5 0 R >> " +
                resources + " >> >>",
            contents, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
}

std::string paperSaying(const std::string& words) {
    return cataloguetool::pdfOfObjects(
        onePage(stream("", "BT /F1 12 Tf 72 720 Td (" + words + ") Tj ET"), ""), "");
}

// A content stream of 400 KB that inflates to 64 MiB of text: 64 KiB of lines, each at a
// readable size on the page, shown at 1,000 places.
std::string inflatingPaper() {
    std::string line;
    for (int i = 0; line.size() < 100; ++i) {
        line += "w" + std::to_string(i * 7919 % 1000) + " ";
    }
    line.resize(100);
    std::string block;
    for (int j = 0; j < 640; ++j) {
        block += "(" + line.substr(j % 25 * 4) + line.substr(0, j % 25 * 4) + ") '\n";
    }
    std::string content = "BT /F1 7 Tf 1 TL\n";
    for (int i = 0; i < 1000; ++i) {
        content += "1 0 0 1 " + std::to_string(10 + i % 4 * 10) + " " +
                   std::to_string(780 - i % 100) + " Tm " + block;
    }
    content += "ET\n";
    return cataloguetool::pdfOfObjects(
        onePage(stream("/Filter /FlateDecode", deflated(content)), ""), "");
}

// Form XObjects 6 deep, each drawing the next 10 times: 2 KB that draw a million words.
std::string nestedFormsPaper() {
    const int depth = 6;
    std::vector<std::string> objects = onePage(stream("", "/X1 Do"), "/XObject << /X1 6 0 R >>");
    for (int level = 1; level <= depth; ++level) {
        std::string content;
        std::string resources = "/Font << /F1 5 0 R >>";
        for (int call = 0; call < 10; ++call) {
            content += level < depth ? "/X" + std::to_string(level + 1) + " Do "
                                     : "BT /F1 12 Tf 10 10 Td (a) Tj ET ";
        }
        if (level < depth) {
            resources = "/XObject << /X" + std::to_string(level + 1) + " " +
                        std::to_string(6 + level) + " 0 R >>";
        }
        objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                 "/Resources << " +
                                     resources + " >>",
                                 content));
    }
    return cataloguetool::pdfOfObjects(objects, "");
}

std::vector<std::string> leftBeside(const ProgramFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.root())) {
        const std::string name = entry.path().filename().string();
        if (name != "data.mdb" && name != "articles" && name != textindex::kFileName) {
            names.push_back(name);
        }
    }
    return names;
}

// No process that the run started is left, reaped or not.
bool noChildLeft() {
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class PaperLimits : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.writeArticles({paperRow(1, u"first"), paperRow(2, u"inflating"),
                                paperRow(3, u"nested"), paperRow(4, u"last")});
        m_folder.writeFile("articles/oral/first.pdf", paperSaying("federated learning"));
        m_folder.writeFile("articles/oral/inflating.pdf", inflatingPaper());
        m_folder.writeFile("articles/oral/nested.pdf", nestedFormsPaper());
        m_folder.writeFile("articles/oral/last.pdf", paperSaying("graph networks"));
    }

    ProgramFolder m_folder;
};

TEST_F(PaperLimits, APaperPastALimitIsLeftOutAndTheOthersAreIndexed) {
    EXPECT_LT(fs::file_size(m_folder.root() / "articles/oral/inflating.pdf"), 500'000u);
    EXPECT_LT(fs::file_size(m_folder.root() / "articles/oral/nested.pdf"), 3'000u);
    // What a run cut short by a power failure left.
    m_folder.writeFile("data-text.idx.partial-0123456789ab", "unfinished");
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> limits = {"--paper-memory", "300", "--paper-time", "4"};
    std::vector<std::string> command = {"index", m_folder.path(), "--jobs", "3"};
    command.insert(command.end(), limits.begin(), limits.end());
    const tooltest::ToolResult r = tooltest::runTool(command);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "2 papers indexed, 0 without text, 2 not indexed\n");
    // Which limit a paper passes first depends on the build (the sanitizers take memory) and
    // the machine's load; each is named.
    const std::regex passed("row 2 \\(id 2, oral\\\\inflating\\): articles/oral/inflating.pdf: "
                            "(reading it took more than 300 MiB of memory|reading it failed: "
                            "the PDF library ended with signal [0-9]+ .*); it was not indexed\n"
                            "row 3 \\(id 3, oral\\\\nested\\): articles/oral/nested.pdf: "
                            "reading it took (longer than 4 seconds|more than 300 MiB of "
                            "memory); it was not indexed\n");
    EXPECT_TRUE(std::regex_match(r.err, passed)) << r.err;
    EXPECT_LT(took, std::chrono::seconds(30));

    const textindex::IndexReader reader(textindex::indexPath(m_folder.root()));
    EXPECT_EQ(reader.papers().size(), 2u);
    EXPECT_EQ(reader.search(u"federated").size(), 1u);
    EXPECT_EQ(reader.search(u"graph networks").size(), 1u);
    EXPECT_EQ(leftBeside(m_folder), std::vector<std::string>{});
    EXPECT_TRUE(noChildLeft());

    command.insert(command.end(), {"--paper-text", "10"});
    const tooltest::ToolResult shortText = tooltest::runTool(command);
    EXPECT_NE(shortText.err.find("articles/oral/first.pdf: it holds more than 10 characters of "
                                 "text; it was not indexed\n"),
              std::string::npos)
        << shortText.err;
    EXPECT_EQ(tooltest::runTool({"index", m_folder.path(), "--paper-time", "0"}).code, 2);
}

TEST_F(PaperLimits, ASignalEndsTheRunWithNothingLeftBehind) {
    const fs::path index = textindex::indexPath(m_folder.root());
    m_folder.writeFile("articles/oral/inflating.pdf", paperSaying("former"));
    ASSERT_EQ(tooltest::runTool({"index", m_folder.path(), "--paper-time", "2"}).code, 1);
    const auto before = fs::last_write_time(index);
    // The nested forms keep the run busy until the signal comes, once the run has begun its
    // index beside the old one.
    std::thread signaller([&] {
        for (int i = 0; i < 1000 && leftBeside(m_folder).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(getpid(), SIGTERM);
    });
    const tooltest::ToolResult r = tooltest::runTool({"index", m_folder.path()});
    signaller.join();
    EXPECT_EQ(r.code, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("interrupted; the previous index, if any, is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::last_write_time(index), before);
    EXPECT_EQ(leftBeside(m_folder), std::vector<std::string>{});
    EXPECT_TRUE(noChildLeft());
}

} // namespace

#endif
