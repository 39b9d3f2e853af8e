#include "textindex/TextIndex.h"

namespace textindex {

std::filesystem::path indexPath(const std::filesystem::path& programFolder) {
    // "folder/" / name and "folder" / name are the same path.
    return programFolder / kFileName;
}

} // namespace textindex
