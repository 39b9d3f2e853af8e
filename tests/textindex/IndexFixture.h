#pragma once

#include "textindex/TextIndex.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace textindex::test {

struct Paper {
    std::int32_t id = 0;
    std::u16string key;
    std::u16string text;
};

// An index of these papers at `path`, committed.
inline void writeIndex(const std::filesystem::path& path, const std::vector<Paper>& papers) {
    IndexWriter writer(path);
    for (const Paper& p : papers) {
        writer.add(p.id, p.key, p.text);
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
