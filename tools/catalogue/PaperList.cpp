#include "PaperList.h"

#include "ListColumns.h"
#include "ListTable.h"
#include "NearName.h"
#include "PaperFinder.h"

#include <charconv>
#include <map>

namespace cataloguetool {

namespace {

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    // A no-break space (U+00A0), which spreadsheets keep from pasted text.
    while (text.substr(0, 2) == "\xC2\xA0") {
        text.remove_prefix(2);
    }
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0") {
        text.remove_suffix(2);
    }
    return std::string(text);
}

// Persian (U+06F0..) and Arabic-Indic (U+0660..) digits as ASCII ones; a Persian keyboard
// types them.
std::string asciiDigits(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((a == 0xDB && b >= 0xB0 && b <= 0xB9) || (a == 0xD9 && b >= 0xA0 && b <= 0xA9)) {
            out.push_back(static_cast<char>('0' + (b & 0x0F)));
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A whole number from 1 to max, as a list gives it: "12", "۱۲" or a spreadsheet's "12.0".
std::optional<std::int64_t> wholeNumber(const std::string& cell, std::int64_t max) {
    std::string text = asciiDigits(cell);
    if (const std::size_t dot = text.find('.');
        dot != std::string::npos && text.find_first_not_of('0', dot + 1) == std::string::npos) {
        text.resize(dot);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// The presentation type: yes is oral.
std::optional<bool> oralFromCell(const std::string& cell) {
    const std::string word = lowerAscii(cell);
    for (const char* yes : {"oral", "yes", "true", "1", "شفاهی"}) {
        if (word == yes) {
            return true;
        }
    }
    for (const char* no : {"poster", "no", "false", "0", "پوستر"}) {
        if (word == no) {
            return false;
        }
    }
    return std::nullopt;
}

std::string withoutPdfExtension(const std::string& name) {
    if (name.size() > 4 && lowerAscii(name.substr(name.size() - 4)) == ".pdf") {
        return trimmed(name.substr(0, name.size() - 4));
    }
    return name;
}

std::string rowName(std::size_t row) {
    return "row " + std::to_string(row);
}

std::string typeName(bool oral) {
    return oral ? "oral" : "poster";
}

// Reads one row into paper; a problem line when it cannot be.
std::string readRow(const SheetRow& row, const ListColumns& columns, ListedPaper& paper) {
    const auto cell = [&](ListColumn column) {
        const auto index = columns[column];
        return index && *index < row.cells.size() ? trimmed(row.cells[*index]) : std::string();
    };
    const std::string where = rowName(row.row) + ": ";
    paper.sheetRow = row.row;
    const std::string id = cell(ListColumn::Id);
    if (id.empty()) {
        return where + "the id is empty";
    }
    const auto number = wholeNumber(id, 2147483647);
    if (!number) {
        return where + "the id \"" + id + "\" is not a whole number from 1 to 2147483647";
    }
    paper.id = static_cast<std::int32_t>(*number);
    const std::string paperName = where + "paper " + std::to_string(paper.id);
    paper.title = cell(ListColumn::Title);
    if (paper.title.empty()) {
        return paperName + " has no title";
    }
    paper.authors = cell(ListColumn::Authors);
    const std::string type = cell(ListColumn::Type);
    const auto oral = oralFromCell(type);
    if (!oral) {
        return paperName + ": the type \"" + type +
               "\" is not oral or poster (yes/no, true/false and 1/0 say oral or not; so do "
               "شفاهی/پوستر)";
    }
    paper.oral = *oral;
    if (const std::string pages = cell(ListColumn::Pages); !pages.empty()) {
        const auto count = wholeNumber(pages, 32767);
        if (!count) {
            return paperName + ": the pages \"" + pages +
                   "\" are not a whole number from 1 to 32767";
        }
        paper.pages = static_cast<int>(*count);
    }
    paper.fileName = columns[ListColumn::File] ? withoutPdfExtension(cell(ListColumn::File))
                                               : std::to_string(paper.id);
    if (paper.fileName.empty()) {
        return paperName + " has no file name";
    }
    if (paper.fileName.find_first_of("/\\:") != std::string::npos || paper.fileName == "." ||
        paper.fileName == "..") {
        return paperName + ": the file \"" + paper.fileName +
               "\" is a path; give the PDF's name only";
    }
    return {};
}

// Finds the paper's PDF: a problem line, or empty with paper.source set. missing is set when
// there is no PDF of its name at all.
std::string findPdf(const PaperFinder& finder, ListedPaper& paper, bool& missing) {
    const std::string name = rowName(paper.sheetRow) + ": paper " + std::to_string(paper.id);
    const auto& pdfs = finder.named(paper.fileName);
    missing = pdfs.empty();
    if (pdfs.empty()) {
        std::string line = name + ": no PDF named " + paper.fileName + ".pdf";
        if (const FoundPdf* near = finder.near(paper.fileName)) {
            line += "; did you mean " + near->shown + "?";
        }
        return line;
    }
    if (pdfs.size() > 1) {
        std::string line =
            name + ": " + std::to_string(pdfs.size()) + " PDFs are named " + paper.fileName + ": ";
        for (std::size_t i = 0; i < pdfs.size(); ++i) {
            line += (i == 0 ? "" : i + 1 == pdfs.size() ? " and " : ", ") + pdfs[i].shown;
        }
        return line + "; keep one";
    }
    const FoundPdf& pdf = pdfs.front();
    if (pdf.oral && *pdf.oral != paper.oral) {
        return name + " is " + (paper.oral ? "oral" : "a poster") + " but its PDF is in " +
               typeName(*pdf.oral) + "/: " + pdf.shown;
    }
    if (const std::string problem = pdfFileProblem(pdf.path); !problem.empty()) {
        return name + ": " + pdf.shown + " " + problem;
    }
    paper.source = pdf.path;
    return {};
}

// The header row: the first of the first rows that names two columns or more, else the first.
std::size_t headerRowIndex(const std::vector<SheetRow>& rows) {
    constexpr std::size_t kRowsTried = 10;
    for (std::size_t i = 0; i < rows.size() && i < kRowsTried; ++i) {
        if (countListColumns(rows[i].cells) >= 2) {
            return i;
        }
    }
    return 0;
}

} // namespace

PaperList readPaperList(const std::filesystem::path& list,
                        const std::filesystem::path& papersFolder,
                        const PaperListOptions& options) {
    PaperList result;
    const auto listName = [&] {
        const auto text = list.u8string();
        return std::string(text.begin(), text.end());
    };
    ListTable table;
    try {
        table = readListTable(list, options.encoding);
    } catch (const std::exception& e) {
        result.problems.push_back(listName() + ": " + e.what());
        return result;
    }
    if (!table.note.empty()) {
        result.notes.push_back(listName() + ": " + table.note);
    }
    if (table.rows.empty()) {
        result.problems.push_back(listName() + ": the list is empty");
        return result;
    }
    const std::size_t header = headerRowIndex(table.rows);
    const ListColumns columns = matchListColumns(table.rows[header].cells);
    for (const auto& problem : columns.problems) {
        result.problems.push_back(listName() + ": " + problem);
    }
    if (!columns.problems.empty()) {
        return result;
    }
    std::optional<PaperFinder> finder;
    try {
        finder.emplace(papersFolder);
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
        return result;
    }
    std::map<std::int32_t, std::size_t> rowOfId;
    std::map<std::string, std::size_t> rowOfFile;
    for (std::size_t r = header + 1; r < table.rows.size(); ++r) {
        ListedPaper paper;
        if (std::string problem = readRow(table.rows[r], columns, paper); !problem.empty()) {
            result.problems.push_back(std::move(problem));
            continue;
        }
        const std::string rows = "rows ";
        if (const auto [it, added] = rowOfId.emplace(paper.id, paper.sheetRow); !added) {
            result.problems.push_back(rows + std::to_string(it->second) + " and " +
                                      std::to_string(paper.sheetRow) + ": both have the id " +
                                      std::to_string(paper.id));
            continue;
        }
        // In any case: a disc is read on Windows too, where P7.pdf and p7.pdf are one file.
        if (const auto [it, added] = rowOfFile.emplace(lowerAscii(paper.fileName), paper.sheetRow);
            !added) {
            result.problems.push_back(rows + std::to_string(it->second) + " and " +
                                      std::to_string(paper.sheetRow) + ": both name the PDF " +
                                      paper.fileName);
            continue;
        }
        bool missing = false;
        if (std::string problem = findPdf(*finder, paper, missing); !problem.empty()) {
            auto& lines = missing && options.allowMissing ? result.notes : result.problems;
            lines.push_back(missing && options.allowMissing ? problem + "; left out" : problem);
            continue;
        }
        result.papers.push_back(std::move(paper));
    }
    if (result.papers.empty() && result.problems.empty()) {
        result.problems.push_back(listName() + ": the list has no papers");
    }
    return result;
}

} // namespace cataloguetool
