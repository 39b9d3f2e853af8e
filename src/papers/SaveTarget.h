#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace papers {

// The extension rule: the name accepted in the save dialog with the text after the last dot of
// its file name replaced by "pdf", or ".pdf" appended to a name without a dot. Only the last
// dot after the last separator counts (on Windows the backslash and the colon, on Linux '/'), so
// a dot in a folder name never does; "Part 2. Results" gives "Part 2.pdf".
std::filesystem::path saveTarget(const std::filesystem::path& accepted);

// The file that a copy is saved to, from the name accepted in the save dialog and the name the
// dialog proposed. A proposal accepted as it stands is the paper's title, kept whole with
// ".pdf" after it ("Version 2.0 of the Velmora Corpus.pdf", not "Version 2.pdf"); one that
// already ends in ".pdf", in any case of letters, goes by the extension rule, which gives that
// name. A name the user typed goes by the extension rule.
std::filesystem::path copyTarget(const std::filesystem::path& accepted,
                                 std::u16string_view proposed);

// The path that the user accepted in the system's save dialog of Windows, from the path the
// dialog returned and the text its name field held when it was accepted. The dialog appends
// the file type's extension to a name that does not end in it (Wine's even without a default
// extension), so that a typed "copy2.txt" comes back as "copy2.txt.pdf": an extension so added
// is taken off again, for the extension rule to see the name as the user left it. A name
// holding a character that no Windows file name can hold (" * ? < > | or a control character)
// is refused with a PaperError: the dialog reads quotes as a list of names, and saved a copy
// under another name in another folder.
std::u16string acceptedSaveName(std::u16string_view returned, std::u16string_view typed);

// The file name proposed in the save dialog for a paper: its full title unchanged, except that
// on Linux, where no file name can hold '/', a '/' is proposed as '-' (on Windows each of
// \ / : * ? < > | as '-' and '"' as '\''), and that each control
// character (C0, DEL, C1) is proposed as a space, as the window shows it, so that words stay
// apart and a NUL never ends the name early. A title too long for a file name (255 bytes of
// UTF-8 on Linux, 255 UTF-16 units on Windows) is shortened between user-perceived characters
// so that the proposal with ".pdf" after it, the copy's name when it is accepted, fits.
std::u16string proposedFileName(std::u16string_view title);

} // namespace papers
