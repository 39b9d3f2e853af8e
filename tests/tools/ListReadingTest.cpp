// The organiser's list as spreadsheet programs save it: its encodings and delimiters, XLSX and
// ODS, the mistakes each given as the one line that names them, and build reading the same text.

#include "ListText.h"
#include "PaperList.h"
#include "SheetReader.h"
#include "TemporaryFolder.h"
#include "ToolRun.h"

#include "jet/CodePages.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#ifndef _WIN32
#include <iconv.h>
#endif
#ifdef PAPERDESK_HAVE_SHEETS
#include <quazip.h>
#include <quazipfile.h>
#endif

namespace {

namespace fs = std::filesystem;
using cataloguetool::PaperList;

const std::string kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// UTF-8 text in Windows-1256, by the code page's table (which the next test holds to iconv).
std::string toWindows1256(const std::string& utf8) {
    std::map<char16_t, char> bytes;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const std::uint8_t byte[] = {static_cast<std::uint8_t>(b)};
        std::u16string wide;
        jet::appendCodePageText(1256, byte, wide);
        bytes[wide[0]] = static_cast<char>(b);
    }
    std::string out;
    for (const char16_t c : text::fromUtf8(utf8)) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : bytes.at(c));
    }
    return out;
}

std::string toUtf16(const std::string& utf8, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text::fromUtf8(utf8)) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// The cells as CSV with that delimiter, quoted as spreadsheet programs quote them.
std::string csvOf(const std::vector<std::vector<std::string>>& rows, char delimiter) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string& cell = row[i];
            text += i == 0 ? "" : std::string(1, delimiter);
            if (cell.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos) {
                std::string quoted;
                for (const char c : cell) {
                    quoted += c == '"' ? "\"\"" : std::string(1, c);
                }
                text += "\"" + quoted + "\"";
            } else {
                text += cell;
            }
        }
        text += "\r\n";
    }
    return text;
}

// Only letters Windows-1256 has (it has no Persian yeh).
const std::vector<std::vector<std::string>> kList = {
    {"ID", "Title", "Authors", "Type", "Pages", "File"},
    {"12", "پژوهش در گراف", "مژگان کاظم‌زاده, آرش نوروز", "oral", "8",
     "p12.pdf"},
    {"7", "Trees; \"quoted\"", "Ann Lee", "Poster", "", "P7"},
};

class ListReading : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(papers() / "oral" / "p12.pdf", kPdf);
        writeFile(papers() / "P7.pdf", kPdf);
    }
    fs::path papers() const { return m_folder.path() / "papers"; }
    fs::path list(const std::string& name, const std::string& bytes) const {
        writeFile(m_folder.path() / name, bytes);
        return m_folder.path() / name;
    }
    PaperList read(const fs::path& file, bool allowMissing = false) const {
        return cataloguetool::readPaperList(file, papers(), {"", allowMissing});
    }
    // The problems and notes with the folder's path taken out.
    std::vector<std::string> lines(const std::vector<std::string>& found) const {
        std::vector<std::string> out;
        for (std::string line : found) {
            const std::string folder = (m_folder.path() / "").string();
            for (std::size_t at; (at = line.find(folder)) != std::string::npos;) {
                line.erase(at, folder.size());
            }
            out.push_back(line);
        }
        return out;
    }
    void expectTheTwoPapers(const PaperList& list) const {
        ASSERT_EQ(list.problems, std::vector<std::string>{});
        ASSERT_EQ(list.papers.size(), 2u);
        const auto& oral = list.papers[0];
        EXPECT_EQ(oral.sheetRow, 2u);
        EXPECT_EQ(oral.id, 12);
        EXPECT_EQ(oral.title, "پژوهش در گراف");
        EXPECT_EQ(oral.authors, "مژگان کاظم‌زاده, آرش نوروز");
        EXPECT_TRUE(oral.oral);
        EXPECT_EQ(oral.pages, 8);
        EXPECT_EQ(oral.fileName, "p12");
        EXPECT_EQ(oral.source, papers() / "oral" / "p12.pdf");
        const auto& poster = list.papers[1];
        EXPECT_EQ(poster.id, 7);
        EXPECT_EQ(poster.title, "Trees; \"quoted\"");
        EXPECT_FALSE(poster.oral);
        EXPECT_EQ(poster.pages, std::nullopt);
        EXPECT_EQ(poster.fileName, "P7");
        EXPECT_EQ(poster.source, papers() / "P7.pdf");
    }

private:
    testsupport::TemporaryFolder m_folder;
};

#ifndef _WIN32
TEST(ListText, Windows1256ReadsEveryByteAsIconvDoes) {
    iconv_t convert = iconv_open("UTF-8", "CP1256");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (unsigned b = 1; b <= 0xFF; ++b) {
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F) {
            continue; // controls, which no list holds
        }
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        ASSERT_NE(iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
        EXPECT_EQ(cataloguetool::decodeListText(std::string(1, in[0]), "windows-1256").text,
                  std::string(out, sizeof out - outLeft))
            << "byte " << b;
    }
    iconv_close(convert);
}
#endif

TEST(ListText, TextNotValidInItsEncodingIsRefusedNamingTheLine) {
    const struct {
        std::string bytes;
        const char* encoding;
        const char* message;
    } cases[] = {
        {"\xEF\xBB\xBFid\nok\n\xC7\xE1\n", "", "line 3: not valid UTF-8 (byte 0xC7), though"},
        {"id\n\xC7\x01\n", "", "line 2: not valid UTF-8 (byte 0xC7) nor Windows-1256 text"},
        {"a\nb\n\xC7", "utf-8", "line 3: not valid UTF-8 (byte 0xC7)"},
        {std::string("\xFF\xFE"
                     "a\0\n\0\x00\xD8",
                     8),
         "", "line 2: not valid UTF-16"},
        {std::string("i\0d\0", 4), "", "line 1: holds a NUL byte"},
        {"id", "latin-1", "unknown encoding \"latin-1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            cataloguetool::decodeListText(c.bytes, c.encoding);
            ADD_FAILURE() << "read";
        } catch (const cataloguetool::ListTextError& e) {
            EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
        }
    }
}

TEST_F(ListReading, EveryEncodingAndDelimiterGivesTheSamePapers) {
    for (const char delimiter : {',', ';', '\t'}) {
        const std::string csv = csvOf(kList, delimiter);
        const std::pair<const char*, std::string> encodings[] = {
            {"UTF-8", csv},
            {"UTF-8 with BOM", "\xEF\xBB\xBF" + csv},
            {"UTF-16 LE", toUtf16(csv, false)},
            {"UTF-16 BE", toUtf16(csv, true)},
            {"Windows-1256", toWindows1256(csv)},
        };
        for (const auto& [encoding, bytes] : encodings) {
            SCOPED_TRACE(std::string(encoding) + " delimiter " + std::to_string(delimiter));
            const PaperList found = read(list("list.csv", bytes));
            expectTheTwoPapers(found);
            const bool noted = std::string(encoding) == "Windows-1256";
            EXPECT_EQ(lines(found.notes),
                      noted ? std::vector<std::string>{"list.csv: read as Windows-1256, since it "
                                                       "is not UTF-8 (line 2); give --encoding "
                                                       "for another encoding"}
                            : std::vector<std::string>{});
        }
    }
}

TEST_F(ListReading, EachMistakeIsTheOneLineThatNamesIt) {
    const std::string header = "ID,Title,Authors,Type,Pages,File\n";
    const std::string good = header + "12,A,B,oral,8,p12\n7,C,D,poster,,P7\n";
    const struct {
        const char* label;
        std::string list;
        std::vector<std::pair<std::string, std::string>> files; // written into papers; "" removes
        std::string line;
    } cases[] = {
        {"a delimiter no list uses",
         "id|title|aut|type\n1|a|b|oral\n",
         {},
         "list.csv: the list has one column, \"id|title|aut|type\": its headers seem separated by "
         "\"|\"; save the list with one header a column (CSV with commas, semicolons or tabs)"},
        {"a column missing",
         "ID,Title,Autors,Type\n12,A,B,oral\n",
         {},
         "list.csv: the list has no authors column; its headers are \"ID\", \"Title\", "
         "\"Autors\", \"Type\"; did you mean \"Autors\"? (a header such as Authors or نویسندگان "
         "names it)"},
        {"a column twice",
         "ID,Title,Authors,Type,عنوان\n",
         {},
         "list.csv: columns B and E (\"Title\", \"عنوان\") both give the title; keep one"},
        {"a poster in oral/",
         good,
         {{"P7.pdf", ""}, {"oral/P7.pdf", kPdf}},
         "row 3: paper 7 is a poster but its PDF is in oral/: oral/P7.pdf"},
        {"an empty paper",
         good,
         {{"oral/p12.pdf", "-"}},
         "row 2: paper 12: oral/p12.pdf is empty (0 bytes)"},
        {"not a PDF",
         good,
         {{"P7.pdf", "<html>"}},
         "row 3: paper 7: P7.pdf is not a PDF (it does not start with %PDF-)"},
        {"cut short",
         good,
         {{"P7.pdf", "%PDF-1.4\n1 0 obj"}},
         "row 3: paper 7: P7.pdf is damaged or cut short (it does not end with %%EOF)"},
        {"encrypted",
         good,
         {{"P7.pdf", "%PDF-1.4\ntrailer << /Encrypt 5 0 R >>\n%%EOF\n"}},
         "row 3: paper 7: P7.pdf is encrypted: save it without a password or protection"},
        {"a PDF missing, with a near name",
         good,
         {{"P7.pdf", ""}, {"p 7.PDF", kPdf}},
         "row 3: paper 7: no PDF named P7.pdf; did you mean p 7.PDF?"},
        {"a PDF missing, another number beside it",
         good,
         {{"P7.pdf", ""}, {"P8.pdf", kPdf}},
         "row 3: paper 7: no PDF named P7.pdf"},
        {"two PDFs of one name",
         good,
         {{"poster/p12.pdf", kPdf}},
         "row 2: paper 12: 2 PDFs are named p12: oral/p12.pdf and poster/p12.pdf; keep one"},
        {"duplicate ids",
         header + "12,A,B,oral,8,p12\n12,C,D,poster,,P7\n",
         {},
         "rows 2 and 3: both have the id 12"},
        {"an id that is no number",
         header + "12,A,B,oral,8,p12\n7a,C,D,poster,,P7\n",
         {},
         "row 3: the id \"7a\" is not a whole number from 1 to 2147483647"},
        {"an empty title",
         header + "12,,B,oral,8,p12\n7,C,D,poster,,P7\n",
         {},
         "row 2: paper 12 has no title"},
        {"a bad type, after a record of two lines",
         header + "12,A,\"B\nand E\",oral,8,p12\n7,C,D,maybe,,P7\n",
         {},
         "row 3: paper 7: the type \"maybe\" is not oral or poster (yes/no, true/false and 1/0 "
         "say oral or not; so do شفاهی/پوستر)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        for (const auto& [name, bytes] : c.files) {
            if (bytes.empty()) {
                fs::remove(papers() / name);
            } else {
                writeFile(papers() / name, bytes == "-" ? "" : bytes);
            }
        }
        EXPECT_EQ(lines(read(list("list.csv", c.list)).problems), std::vector<std::string>{c.line});
        for (const auto& [name, bytes] : c.files) {
            fs::remove(papers() / name);
        }
        fs::remove_all(papers() / "poster");
    }
}

TEST_F(ListReading, PersianHeadersBelowATitleRowAndPapersNamedByTheirIds) {
    writeFile(papers() / "oral" / "12.pdf", kPdf);
    writeFile(papers() / "poster" / "7.pdf", kPdf);
    const PaperList found =
        read(list("list.csv", "فهرست مقالات\n\n"
                              "شماره,عنوان,نویسنده‌ها,نوع ارائه\n"
                              "۱۲,پژوهش,مژگان,شفاهی\n"
                              "7,Trees,Ann Lee, پوستر \n"));
    ASSERT_EQ(found.problems, std::vector<std::string>{});
    ASSERT_EQ(found.papers.size(), 2u);
    EXPECT_EQ(found.papers[0].sheetRow, 4u);
    EXPECT_EQ(found.papers[0].id, 12);
    EXPECT_EQ(found.papers[0].fileName, "12");
    EXPECT_EQ(found.papers[0].source, papers() / "oral" / "12.pdf");
    EXPECT_FALSE(found.papers[1].oral);
    EXPECT_EQ(found.papers[1].source, papers() / "poster" / "7.pdf");
}

TEST_F(ListReading, AMissingPaperIsANoteAndLeftOutWhenAllowed) {
    fs::remove(papers() / "P7.pdf");
    const fs::path file = list("list.csv", csvOf(kList, ','));
    const PaperList allowed = read(file, true);
    EXPECT_EQ(allowed.problems, std::vector<std::string>{});
    EXPECT_EQ(allowed.notes,
              std::vector<std::string>{"row 3: paper 7: no PDF named P7.pdf; left out"});
    ASSERT_EQ(allowed.papers.size(), 1u);
    EXPECT_EQ(read(file).problems, std::vector<std::string>{"row 3: paper 7: no PDF named P7.pdf"});
}

TEST_F(ListReading, BuildReadsWindows1256AndRefusesTextInvalidInItsEncoding) {
    const fs::path mdb = papers() / "data.mdb";
    const auto built = tooltest::runTool(
        {"build", list("in.csv", toWindows1256("id;title;aut\n1;پژوهش;مژگان\n")).string(), "-o",
         mdb.string()});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_NE(built.err.find("in.csv: read as Windows-1256, since it is not UTF-8 (line 2)"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(tooltest::runTool({"dump", mdb.string()}).out,
              "{\"id\":1,\"title\":\"پژوهش\",\"aut\":\"مژگان\"}\n");

    const fs::path refused = papers() / "refused.mdb";
    const auto bad =
        tooltest::runTool({"build", list("bad.csv", "id,title\n1,ok\n2,\xC7\xE1\n").string(), "-o",
                           refused.string(), "--encoding", "utf-8"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("bad.csv: line 3: not valid UTF-8 (byte 0xC7)"), std::string::npos)
        << bad.err;
    EXPECT_FALSE(fs::exists(refused));
}

#ifdef PAPERDESK_HAVE_SHEETS
// A workbook of the given parts, written as spreadsheet programs zip them.
void writeZip(const fs::path& file, const std::map<std::string, std::string>& parts) {
    QuaZip zip(QString::fromStdString(file.string()));
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, content] : parts) {
        QuaZipFile part(&zip);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromStdString(name))));
        part.write(content.data(), static_cast<qint64>(content.size()));
        part.close();
    }
    zip.close();
}

const char* const kXlsxNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships\"";

std::map<std::string, std::string> xlsxParts(const std::string& rows) {
    const std::string ns = kXlsxNs;
    return {
        {"xl/workbook.xml", "<workbook " + ns +
                                "><sheets><sheet name=\"Papers\" sheetId=\"1\" "
                                "r:id=\"rId3\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId3\" Target=\"worksheets/papers.xml\"/>"
         "</Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst " + ns +
             "><si><t>ID</t></si><si><t>Title</t></si><si><t>Authors</t></si>"
             "<si><t>oral</t></si><si><t>File</t></si><si><r><t>مژگان "
             "کاظم‌زاده</t></r><r><t>, "
             "آرش نوروز</t></r><rPh><t>x</t></rPh></si></sst>"},
        {"xl/worksheets/papers.xml",
         "<worksheet " + ns + "><sheetData>" + rows + "</sheetData></worksheet>"},
    };
}

TEST_F(ListReading, XlsxGivesTheSamePapers) {
    // Numbers as spreadsheets store them (12.0, a formula's value), a boolean type under the
    // header "oral", shared, inline and rich texts, cells out of order.
    const fs::path file = list("list.xlsx", "");
    writeZip(
        file,
        xlsxParts(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
            "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
            "<c r=\"F1\" t=\"s\"><v>4</v></c><c r=\"E1\" "
            "t=\"inlineStr\"><is><t>Pages</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\"><v>12.0</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>پژوهش در "
            "گراف</t></is></c><c r=\"C2\" t=\"s\"><v>5</v></c><c r=\"D2\" t=\"b\"><v>1</v></c>"
            "<c r=\"E2\"><f>4*2</f><v>8</v></c><c r=\"F2\" t=\"str\"><v>p12.PDF</v></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"B3\" t=\"str\"><v>Trees; "
            "\"quoted\"</v></c>"
            "<c r=\"C3\" t=\"inlineStr\"><is><t>Ann Lee</t></is></c><c r=\"D3\" "
            "t=\"b\"><v>0</v></c>"
            "<c r=\"F3\" t=\"inlineStr\"><is><t>P7</t></is></c></row>"));
    expectTheTwoPapers(read(file));
}

const char* const kOdsNs = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

std::string odsContent(const std::string& rows) {
    return std::string("<office:document-content ") + kOdsNs +
           "><office:body><office:spreadsheet><table:table table:name=\"Papers\">"
           "<table:table-column table:number-columns-repeated=\"6\"/>" +
           rows +
           "</table:table><table:table table:name=\"Other\"><table:table-row>"
           "<table:table-cell><text:p>ID</text:p></table:table-cell></table:table-row>"
           "</table:table></office:spreadsheet></office:body></office:document-content>";
}

std::string odsText(const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
}

TEST_F(ListReading, OdsGivesTheSamePapersAndItsRowNumbers) {
    // Rows and columns repeated as LibreOffice writes them, to the sheet's last row and column;
    // a covered cell; spaces as <text:s>; a comment in a cell. The papers are in rows 2 and 4.
    const std::string rows =
        "<table:table-header-rows><table:table-row>" + odsText("ID") + odsText("Title") +
        odsText("Auth<text:s/>ors") + odsText("نوع ارائه") + odsText("Pages") + odsText("File") +
        "</table:table-row></table:table-header-rows><table:table-row>"
        "<table:table-cell office:value-type=\"float\" office:value=\"12\"><text:p>12.00</text:p>"
        "</table:table-cell>" +
        odsText("پژوهش در گراف") +
        odsText("مژگان کاظم‌زاده,<text:s/>آرش نوروز") + odsText("شفاهی") +
        "<table:table-cell office:value-type=\"float\" office:value=\"8\"><text:p>8</text:p>"
        "<office:annotation><text:p>checked</text:p></office:annotation></table:table-cell>" +
        odsText("p12") +
        "</table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"16384\"/>"
        "</table:table-row><table:table-row>"
        "<table:table-cell office:value-type=\"float\" office:value=\"7\"/>" +
        odsText("Trees; \"quoted\"") + odsText("Ann Lee") + odsText("پوستر") +
        "<table:covered-table-cell/>" + odsText("P7") +
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048572\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>";
    const fs::path file = list("list.ods", "");
    writeZip(file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"content.xml", odsContent(rows)}});
    const PaperList found = read(file);
    ASSERT_EQ(found.papers.size(), 2u) << ::testing::PrintToString(found.problems);
    EXPECT_EQ(found.papers[1].sheetRow, 4u);
    expectTheTwoPapers(found);
}

// Workbooks as LibreOffice Calc saves them, made from the same list with
//   libreoffice --headless --infilter=CSV:44,34,76,1 --convert-to xlsx (and ods) list.csv
TEST_F(ListReading, WorkbooksSavedByLibreOfficeGiveTheSamePapers) {
    for (const char* name : {"libreoffice.xlsx", "libreoffice.ods"}) {
        SCOPED_TRACE(name);
        expectTheTwoPapers(read(fs::path(PAPERDESK_SOURCE_DIR) / "tests/tools/lists" / name));
    }
}

TEST(SheetReader, HostileWorkbooksStayWithinTheLimits) {
    testsupport::TemporaryFolder folder;
    const fs::path ods = folder.path() / "big.ods";
    // A text repeated in each of a million rows is a million cells, past the limit.
    writeZip(ods, {{"content.xml",
                    odsContent("<table:table-row table:number-rows-repeated=\"1048576\">" +
                               odsText("x") + "</table:table-row>")}});
    cataloguetool::SheetLimits limits;
    limits.maxCells = 1000;
    EXPECT_THROW(
        {
            try {
                cataloguetool::readOdsSheet(ods, limits);
            } catch (const cataloguetool::SheetError& e) {
                EXPECT_STREQ(e.what(),
                             "the sheet has more than 1000 cells: too large for a list of papers");
                throw;
            }
        },
        cataloguetool::SheetError);
    const fs::path xlsx = folder.path() / "bomb.xlsx";
    auto parts = xlsxParts("<row r=\"1\"><c><v>1</v></c></row>");
    parts["xl/worksheets/papers.xml"] += std::string(3 << 20, ' ');
    writeZip(xlsx, parts);
    limits.maxPartBytes = 2 << 20;
    try {
        cataloguetool::readXlsxSheet(xlsx, limits);
        ADD_FAILURE() << "read";
    } catch (const cataloguetool::SheetError& e) {
        EXPECT_STREQ(e.what(), "xl/worksheets/papers.xml of the XLSX inflates to more than 2 MB: "
                               "too large for a list of papers");
    }
    // Spans nested deeper than any stack would hold a recursion through them.
    const std::size_t depth = 200'000;
    std::string nested;
    for (std::size_t i = 0; i < depth; ++i) {
        nested += "<text:span>";
    }
    nested += "x";
    for (std::size_t i = 0; i < depth; ++i) {
        nested += "</text:span>";
    }
    writeZip(ods, {{"content.xml",
                    odsContent("<table:table-row>" + odsText(nested) + "</table:table-row>")}});
    const auto rows = cataloguetool::readOdsSheet(ods);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, std::vector<std::string>{"x"});
}

TEST_F(ListReading, AWorkbookThatIsNoZipIsOneLine) {
    EXPECT_EQ(lines(read(list("list.xlsx", "PK\x03\x04 no more")).problems),
              std::vector<std::string>{
                  "list.xlsx: cannot be read as XLSX (not a zip file, or a damaged one)"});
}
#else
TEST_F(ListReading, ABuildWithoutSheetsSaysItReadsCsvOnly) {
    const PaperList found = read(list("list.xlsx", "PK\x03\x04 rest of a zip"));
    ASSERT_EQ(found.problems.size(), 1u);
    EXPECT_NE(found.problems[0].find("this build reads CSV only"), std::string::npos);
}
#endif

} // namespace
