#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cataloguetool {

// Whether this build of the tool can take the text out of PDF files (the Windows build is made
// without a PDF library).
bool canExtractText();

// Prepares text extraction before papers are read on several threads: the PDF library builds
// some process-wide state lazily, unguarded, on the first page it reads.
void prepareTextExtraction();

// The text of one paper, or why there is none.
struct PaperText {
    enum class Status { Read, Unreadable, Encrypted, TooLong };
    Status status = Status::Read;
    // The pages' text in reading order, joined by line breaks; empty for a paper whose pages
    // hold no text (scanned pages).
    std::u16string text;
};

// Reads a paper's text, stopping with TooLong once it holds more than maxUnits UTF-16 code
// units. Safe to call on several threads for different papers once prepareTextExtraction()
// has run.
PaperText extractPaperText(const std::filesystem::path& pdf, std::size_t maxUnits);

// A PDF file of the given objects, numbered from 1 (the first is the catalogue), with its
// cross-reference table; trailer adds entries to the trailer dictionary.
std::string pdfOfObjects(const std::vector<std::string>& objects, const std::string& trailer);

} // namespace cataloguetool
