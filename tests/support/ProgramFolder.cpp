#include "ProgramFolder.h"

#include "catalogue/ArticleSchema.h"
#include <fstream>
#include <stdexcept>

namespace testsupport {

jet::TableSpec articlesTable(const std::vector<ArticleRowSpec>& rows) {
    jet::TableSpec table;
    table.name = u"articles";
    table.columns = catalogue::articleColumns();
    for (const auto& r : rows) {
        table.rows.push_back({r.id, r.title, r.aut, r.pages, r.exdata, r.filename});
    }
    return table;
}

std::string ProgramFolder::path() const {
    std::string text = root().string();
    text.push_back(static_cast<char>(std::filesystem::path::preferred_separator));
    return text;
}

void ProgramFolder::writeCatalogue(const std::vector<jet::TableSpec>& tables,
                                   const std::string& name) const {
    jet::Writer writer;
    for (const auto& table : tables) {
        writer.addTable(table);
    }
    writer.writeFile((root() / name).string());
}

void ProgramFolder::writeArticles(const std::vector<ArticleRowSpec>& rows) const {
    writeCatalogue({articlesTable(rows)});
}

void ProgramFolder::writeFile(const std::string& relative, const std::string& content) const {
    const auto file = root() / std::filesystem::u8path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace testsupport
