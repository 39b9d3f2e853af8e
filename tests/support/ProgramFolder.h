#pragma once

#include "TemporaryFolder.h"
#include "jet/Types.h"
#include "jet/Writer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A row of table articles as tests write it; std::monostate is null.
struct ArticleRowSpec {
    jet::Value id = std::int64_t{0};
    jet::Value title = std::u16string();
    jet::Value aut = std::u16string();
    jet::Value pages = std::int64_t{0};
    jet::Value exdata = false;
    jet::Value filename = std::u16string();
};

// The usual articles table: id Long, title Text(255), aut Memo, pages Integer, exdata Yes/No,
// filename Text(255).
jet::TableSpec articlesTable(const std::vector<ArticleRowSpec>& rows);

// A temporary program folder, removed with the object. path() ends in a separator, as the
// program derives its folder.
class ProgramFolder {
public:
    std::string path() const;
    const std::filesystem::path& root() const { return m_folder.path(); }

    // Writes the catalogue (named data.mdb unless told otherwise).
    void writeCatalogue(const std::vector<jet::TableSpec>& tables,
                        const std::string& name = "data.mdb") const;
    void writeArticles(const std::vector<ArticleRowSpec>& rows) const;
    // A file below the folder, with its folders; relative uses '/'.
    void writeFile(const std::string& relative, const std::string& content) const;

private:
    TemporaryFolder m_folder;
};

} // namespace testsupport
