#pragma once

#include <filesystem>
#include <optional>

namespace papers {

// The absolute path of the file or folder that path names once every link (on Windows every
// reparse point) on the way is followed; none when nothing is there or it cannot be reached.
std::optional<std::filesystem::path> realPath(const std::filesystem::path& path);

} // namespace papers
