#include "JetFixture.h"

#include <atomic>
#include <random>
#include <system_error>

namespace jettest {

jet::ColumnSpec column(std::u16string name, jet::ColumnType type) {
    jet::ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    return c;
}

std::filesystem::path uniqueTemporaryPath(const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (;;) {
        const std::string name = "paperdesk-" + std::to_string(seed) + "-" +
                                 std::to_string(counter.fetch_add(1)) + suffix;
        std::filesystem::path candidate = folder / name;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) {
            return candidate;
        }
    }
}

std::filesystem::path writeTemporaryDatabase(const std::vector<jet::TableSpec>& tables) {
    jet::Writer writer;
    for (const jet::TableSpec& table : tables) {
        writer.addTable(table);
    }
    std::filesystem::path path = uniqueTemporaryPath(".mdb");
    writer.writeFile(path.string());
    return path;
}

TemporaryDatabase::~TemporaryDatabase() {
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

} // namespace jettest
