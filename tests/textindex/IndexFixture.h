#pragma once

#include "textindex/TextIndex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace textindex::test {

struct Paper {
    std::int32_t id = 0;
    std::u16string key;
    std::u16string text;
};

// An index of these papers at `path`, committed; with the catalogue file and the papers' files
// (by place in `papers`) it was made from, when given.
inline void writeIndex(const std::filesystem::path& path, const std::vector<Paper>& papers,
                       std::optional<FileStamp> catalogue = std::nullopt,
                       const std::vector<std::optional<FileStamp>>& files = {}) {
    IndexWriter writer(path);
    if (catalogue) {
        writer.recordCatalogue(*catalogue);
    }
    for (std::size_t i = 0; i < papers.size(); ++i) {
        const Paper& p = papers[i];
        writer.add(p.id, p.key, p.text, i < files.size() ? files[i] : std::nullopt);
    }
    writer.commit();
}

inline std::vector<std::int32_t> idsOf(const std::vector<TextMatch>& matches) {
    std::vector<std::int32_t> ids;
    for (const TextMatch& m : matches) {
        ids.push_back(m.id);
    }
    return ids;
}

} // namespace textindex::test
