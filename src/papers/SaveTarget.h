#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace papers {

// The file that a copy is saved to, from the name accepted in the save dialog: the text after
// the last dot of the file name is replaced by "pdf", and a name without a dot gains ".pdf".
// Only the last dot after the last separator counts (on Windows the backslash and the colon,
// on Linux '/'), so a dot in a folder name never does; "Part 2. Results" gives "Part 2.pdf".
std::filesystem::path saveTarget(const std::filesystem::path& accepted);

// The file name proposed in the save dialog for a paper: its full title unchanged, except that
// on Linux, where no file name can hold '/', a '/' is proposed as '-'.
std::u16string proposedFileName(std::u16string_view title);

} // namespace papers
