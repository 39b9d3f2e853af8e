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
// on Linux, where no file name can hold '/', a '/' is proposed as '-' (on Windows each of
// \ / : * ? < > | as '-' and '"' as '\''), and that each control
// character (C0, DEL, C1) is proposed as a space, as the window shows it, so that words stay
// apart and a NUL never ends the name early. A title too long for a file name (255 bytes of
// UTF-8 on Linux, 255 UTF-16 units on Windows) is shortened between user-perceived characters
// so that both the proposal and the copy's name that saveTarget makes of it fit and that copy's
// name is the title's own up to where it is cut: the part before the last dot (the extension
// rule's result) is cut first, and what follows the dot fills the room left.
std::u16string proposedFileName(std::u16string_view title);

} // namespace papers
