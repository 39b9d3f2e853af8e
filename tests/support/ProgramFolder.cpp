#include "ProgramFolder.h"

#include "catalogue/ArticleSchema.h"
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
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

ProgramFolder::ProgramFolder() {
    // Unique across the test processes that run side by side, and within one.
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const auto stamp = std::to_string(seed) + "-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    m_root = std::filesystem::temp_directory_path() /
             ("paperdesk-test-" + stamp + "-" + std::to_string(counter++));
    std::filesystem::create_directories(m_root);
}

ProgramFolder::~ProgramFolder() {
    std::error_code ec;
    // Tests may leave read-only files and folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_root, ec);
}

std::string ProgramFolder::path() const {
    std::string text = m_root.string();
    text.push_back(static_cast<char>(std::filesystem::path::preferred_separator));
    return text;
}

void ProgramFolder::writeCatalogue(const std::vector<jet::TableSpec>& tables,
                                   const std::string& name) const {
    jet::Writer writer;
    for (const auto& table : tables) {
        writer.addTable(table);
    }
    writer.writeFile((m_root / name).string());
}

void ProgramFolder::writeArticles(const std::vector<ArticleRowSpec>& rows) const {
    writeCatalogue({articlesTable(rows)});
}

void ProgramFolder::writeFile(const std::string& relative, const std::string& content) const {
    const auto file = m_root / std::filesystem::u8path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace testsupport
