// The text of Persian papers with English words, digits, brackets, guillemets and punctuation,
// as the programs that conference papers come from write them: LibreOffice Writer, XeLaTeX
// with xepersian, Qt's PDF writer. The index holds each line in the order a reader reads it,
// so the phrases a reader types are found in every paper.
#include "Absent.h"
#include "ProgramFolder.h"
#include "ToolRun.h"

#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#if defined(PAPERDESK_HAVE_POPPLER) && defined(PAPERDESK_MAKE_PDF)

namespace {

namespace fs = std::filesystem;

// The lines of the document, each a paragraph of its own.
const std::vector<std::string> kLines = {
    "model از یادگیری عمیق برای ترجمه استفاده می‌کند.",
    "این نسخه (نسخهٔ دوم) از روش «قدیمی» بهتر است.",
    "در سال ۱۴۰۲ دقت مدل به ۹۵ درصد رسید و Transformer بهترین بود.",
    "روش Deep Learning را در ۳ آزمایش [جدول ۲] سنجیدیم: نتیجه، خوب بود!",
    "زبان C++ و Python را مقایسه کردیم.",
    "مدل GPT-4 در آزمون (MMLU) بهتر بود.",
};

const char* const kPhrases[] = {
    "model از",
    "می‌کند.",
    "(نسخهٔ دوم)",
    "«قدیمی»",
    "سال ۱۴۰۲",
    "۹۵ درصد",
    "و Transformer بهترین",
    "روش Deep Learning را",
    "زبان C++ و Python", // punctuation of its own at the end of an English word
    "آزمون (MMLU) بهتر",
    "[جدول ۲]",
    "سنجیدیم: نتیجه، خوب بود!",
    "بهتر است.",
    "در ۳ آزمایش",
};

bool hasProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    for (const char c : path.string()) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

std::string escapedXml(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex("&"), "&amp;"), std::regex("<"),
                              "&lt;");
}

// A Writer document of right-to-left paragraphs, in the flat file format, to export headless.
std::string flatOdt() {
    std::string body;
    for (const auto& line : kLines) {
        body += "<text:p text:style-name=\"P1\">" + escapedXml(line) + "</text:p>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Noto Naskh Arabic" svg:font-family="'Noto Naskh Arabic'"/>
 <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
</office:font-face-decls>
<office:automatic-styles><style:style style:name="P1" style:family="paragraph">
 <style:paragraph-properties style:writing-mode="rl-tb"/>
 <style:text-properties style:font-name="DejaVu Serif" style:font-name-complex="Noto Naskh Arabic"
  style:language-complex="fa" style:country-complex="IR"/>
</style:style></office:automatic-styles>
<office:body><office:text>)" +
           body + "</office:text></office:body></office:document>\n";
}

// The same with xepersian, its Latin words marked \lr{...} as its authors write them.
std::string xepersianDocument() {
    std::string body;
    for (const auto& line : kLines) {
        body += std::regex_replace(line, std::regex("[A-Za-z][-+0-9A-Za-z]*( [A-Za-z]+)*"),
                                   "\\lr{$&}") +
                "\n\n";
    }
    return "\\documentclass{article}\n\\usepackage{xepersian}\n"
           "\\settextfont{DejaVu Sans}\n\\setlatintextfont{DejaVu Serif}\n"
           "\\pagestyle{empty}\n\\begin{document}\n" +
           body + "\\end{document}\n";
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()), 0) << command;
}

TEST(ProducerText, EveryPhraseIsFoundInThePaperOfEveryProducer) {
    if (!hasProgram("soffice") || !hasProgram("xelatex")) {
        PAPERDESK_SKIP_ABSENT(Tool)
            << "LibreOffice or XeLaTeX is not installed (scripts/deps.sh installs them)";
    }
    testsupport::ProgramFolder folder;
    folder.writeArticles({{std::int64_t{1}, std::u16string(u"T"), std::u16string(u"A"),
                           std::int64_t{1}, true, std::u16string(u"writer")},
                          {std::int64_t{2}, std::u16string(u"T"), std::u16string(u"A"),
                           std::int64_t{1}, true, std::u16string(u"xelatex")},
                          {std::int64_t{3}, std::u16string(u"T"), std::u16string(u"A"),
                           std::int64_t{1}, true, std::u16string(u"qt")}});
    const fs::path sources = folder.root() / "sources";
    const fs::path papers = folder.root() / "articles/oral";
    fs::create_directories(papers);
    std::string plain;
    for (const auto& line : kLines) {
        plain += line + "\n";
    }
    folder.writeFile("sources/writer.fodt", flatOdt());
    folder.writeFile("sources/xelatex.tex", xepersianDocument());
    folder.writeFile("sources/qt.txt", plain);
    run("soffice -env:UserInstallation=file://" + (sources / "profile").string() +
        " --headless --convert-to pdf --outdir " + quoted(papers) + " " +
        quoted(sources / "writer.fodt"));
    run("cd " + quoted(sources) + " && xelatex -interaction=batchmode xelatex.tex && mv " +
        "xelatex.pdf " + quoted(papers));
    run(quoted(PAPERDESK_MAKE_PDF) + " " + quoted(sources / "qt.txt") + " " +
        quoted(papers / "qt.pdf"));

    const tooltest::ToolResult r = tooltest::runTool({"index", folder.path()});
    ASSERT_EQ(r.code, 0) << r.err;
    const textindex::IndexReader reader(textindex::indexPath(folder.root()));
    for (const char* phrase : kPhrases) {
        std::vector<std::int32_t> ids;
        for (const auto& match : reader.search(text::fromUtf8(phrase))) {
            ids.push_back(match.id);
        }
        EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3})) << phrase;
    }
}

} // namespace

#endif
