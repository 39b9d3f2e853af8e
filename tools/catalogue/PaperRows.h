#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace papers {
class PaperError;
}
namespace textindex {
struct FileStamp;
}

namespace cataloguetool {

// A catalogue row's paper, as the text index records it.
struct PaperRow {
    std::size_t row = 0; // from 1, in storage order
    std::int32_t id = 0;
    std::u16string key; // "oral\..." or "poster\...", without ".pdf"
};

// The paper key of a row: the folder its exdata gives, then its filename.
std::u16string paperKey(bool oral, std::u16string_view filename);

// The id and paper key of every row of a program folder's catalogue, in storage order. A row
// whose id, exdata or filename cannot be read is left out and reported ("row 3: ...").
// Throws catalogue::Error or jet::Error when the catalogue cannot be read at all. With
// `catalogueFile`, also stamps the catalogue file (ContentHash.h) while it is open, and so held
// against writers, before its rows are read.
std::vector<PaperRow> readPaperRows(const std::string& programFolder,
                                    const std::function<void(const std::string&)>& report,
                                    textindex::FileStamp* catalogueFile = nullptr);

// Reports a failure to read the catalogue (catalogue::Error or jet::Error) on err and gives
// the exit code; rethrows any other exception.
int catalogueFailure(std::exception_ptr failure, const std::string& programFolder, std::FILE* err);

// What a paper that locatePaper refuses is reported as.
std::string refusedPaperText(const papers::PaperError& error);

} // namespace cataloguetool
