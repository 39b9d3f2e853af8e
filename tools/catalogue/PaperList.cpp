#include "PaperList.h"

#include "CsvReader.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace cataloguetool {

// A first reading: UTF-8 CSV with the catalogue's own headers (id, title, aut, pages, exdata,
// filename) and papers named filename.pdf anywhere under the papers folder.
PaperList readPaperList(const std::filesystem::path& list,
                        const std::filesystem::path& papersFolder,
                        const PaperListOptions& options) {
    PaperList result;
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        result.problems.push_back(list.string() + ": cannot be read");
        return result;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::vector<CsvRecord> records;
    try {
        records = parseCsv(content.str());
    } catch (const std::exception& e) {
        result.problems.push_back(list.string() + ": " + e.what());
        return result;
    }
    if (records.empty()) {
        result.problems.push_back(list.string() + ": the list is empty");
        return result;
    }
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < records[0].fields.size(); ++i) {
        column[records[0].fields[i].text] = i;
    }
    for (const char* name : {"id", "title", "aut", "exdata", "filename"}) {
        if (!column.count(name)) {
            result.problems.push_back(list.string() + ": no column " + name);
        }
    }
    if (!result.problems.empty()) {
        return result;
    }
    std::map<std::string, std::filesystem::path> pdfs;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(papersFolder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".pdf") {
            pdfs.emplace(it->path().stem().string(), it->path());
        }
    }
    for (std::size_t r = 1; r < records.size(); ++r) {
        const auto& fields = records[r].fields;
        const auto cell = [&](const char* name) {
            const std::size_t i = column[name];
            return i < fields.size() ? fields[i].text : std::string();
        };
        ListedPaper paper;
        paper.sheetRow = r + 1;
        const std::string id = cell("id");
        if (std::from_chars(id.data(), id.data() + id.size(), paper.id).ec != std::errc()) {
            result.problems.push_back("row " + std::to_string(paper.sheetRow) + ": id " + id);
            continue;
        }
        paper.title = cell("title");
        paper.authors = cell("aut");
        const std::string type = cell("exdata");
        paper.oral = type == "true" || type == "yes" || type == "1";
        if (column.count("pages")) {
            int pages = 0;
            const std::string text = cell("pages");
            if (std::from_chars(text.data(), text.data() + text.size(), pages).ec == std::errc()) {
                paper.pages = pages;
            }
        }
        paper.fileName = cell("filename");
        const auto found = pdfs.find(paper.fileName);
        if (found == pdfs.end()) {
            const std::string line =
                "row " + std::to_string(paper.sheetRow) + ": no PDF " + paper.fileName;
            (options.allowMissing ? result.notes : result.problems).push_back(line);
            continue;
        }
        paper.source = found->second;
        result.papers.push_back(std::move(paper));
    }
    return result;
}

} // namespace cataloguetool
