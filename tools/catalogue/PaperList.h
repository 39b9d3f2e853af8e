#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cataloguetool {

// One paper of the organiser's list, with the PDF found for it.
struct ListedPaper {
    std::size_t sheetRow = 0; // the row as the spreadsheet shows it (its header is row 1)
    std::int32_t id = 0;
    std::string title;   // UTF-8
    std::string authors; // UTF-8, as the list gives them
    bool oral = false; // the type: oral, yes, true, 1 or شفاهی; poster, no, false, 0 or پوستر
    std::optional<int> pages;
    std::string fileName;         // without ".pdf", as the disc names it; the id when the list
                                  // has no file column
    std::filesystem::path source; // the PDF under the papers folder
};

struct PaperListOptions {
    std::string encoding;      // empty: found from the bytes; "utf-8", "utf-16", "windows-1256"
    bool allowMissing = false; // a paper without a PDF is a note, and the paper is left out
};

// What reading a list gives: the papers, the notes worth a line ("read as Windows-1256"), and
// the problems, each one line an organiser can act on. Nothing may be written from a list
// with problems. Lines about the list as a whole start with its path ("list.csv: ..."); lines
// about a row start with it, as the spreadsheet numbers it ("row 7: paper 12 ...").
struct PaperList {
    std::vector<ListedPaper> papers;
    std::vector<std::string> notes;
    std::vector<std::string> problems;
};

// Reads the list (CSV in UTF-8, UTF-16 or Windows-1256 with ',' ';' or tab; the first sheet of
// an XLSX or ODS workbook) and finds each paper's PDF in papersFolder, flat or in oral/ and
// poster/. Never throws for bad input: an unreadable list is one problem.
PaperList readPaperList(const std::filesystem::path& list,
                        const std::filesystem::path& papersFolder, const PaperListOptions& options);

} // namespace cataloguetool
