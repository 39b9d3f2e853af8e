#pragma once

#include "PaperRows.h"

#include "textindex/TextIndex.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cataloguetool {

// A row whose id could be read, and its paper when that is there.
struct CataloguedPaper {
    PaperRow row;
    std::optional<std::filesystem::path> file;
};

using Report = std::function<void(const std::string&)>;

// The text index of a program folder against its catalogue and papers: an index that cannot
// be read, rows whose paper it lacks or holds under another key, ids it holds that no row has,
// and a catalogue file or paper whose size or content is not what the index was made from are
// problems (each paper's content hashed, several at once); papers it holds without
// text are warnings, since the catalogue is sound and only the text search cannot find them.
// Of an index that reads, tells the estimated time of a first search from a DVD and from a USB 2
// stick. Says nothing when the folder has no index.
void checkIndex(const std::filesystem::path& folder, const std::filesystem::path& catalogueFile,
                const std::vector<CataloguedPaper>& catalogued, const Report& report,
                const Report& warn, const Report& tell);

// The line that tells it.
std::string firstSearchEstimate(const textindex::IndexReader& reader);

} // namespace cataloguetool
