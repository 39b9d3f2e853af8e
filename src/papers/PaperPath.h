#pragma once

#include <filesystem>
#include <string_view>

namespace papers {

// Whether a paper key names a file inside the articles folder: it is not rooted (no leading
// separator, no drive like C:), has no ".." component (nor one of dots and spaces only, which
// Windows reads as "..") and no NUL; on Windows it also holds no colon (drive-relative paths,
// alternate data streams) and no device name (CON, NUL, COM1, ...). Backslashes and slashes
// both count as separators here.
bool isSafePaperKey(std::u16string_view key);

// The paper's path: the program folder, "articles", the key and ".pdf", joined with nothing
// between them and with native separators (a key's backslashes become '/' on Linux). The
// program folder normally ends in a separator; one is added when it does not. Throws
// PaperError for a key that isSafePaperKey refuses.
std::filesystem::path paperPath(const std::filesystem::path& programFolder,
                                std::u16string_view key);

// paperPath, and when nothing is there, the file whose path components below the program
// folder equal it regardless of letter case, as catalogues written on Windows expect (the
// smallest name wins when several do). Gives paperPath when neither exists. On Windows the file
// system ignores case itself and this is paperPath. A paper that lies, once its links (on
// Windows its reparse points) are followed, outside the program folder's articles folder is
// refused as a key that leaves it is: PaperError, whose file() is the path found.
std::filesystem::path locatePaper(const std::filesystem::path& programFolder,
                                  std::u16string_view key);

// Throws PaperError naming the file when paper is not an existing file, so that opening a
// missing paper is reported instead of silently doing nothing.
void requirePaperFile(const std::filesystem::path& paper);

} // namespace papers
