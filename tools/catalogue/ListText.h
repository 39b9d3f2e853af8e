#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cataloguetool {

// The text of a list file, decoded to UTF-8.
struct ListText {
    std::string text;     // UTF-8, without a byte order mark
    std::string encoding; // "utf-8", "utf-16" or "windows-1256"
    std::string note;     // one line when the encoding was not the first one expected, or empty
};

// Text that is not valid in the encoding read, or an encoding this tool does not know. The
// message names the line ("line 4: ...").
struct ListTextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Decodes a list as spreadsheet programs save it. With encoding empty it is found from the
// bytes: a UTF-8 or UTF-16 (LE or BE) byte order mark, else UTF-8 when the bytes are valid
// UTF-8, else Windows-1256 (Excel's CSV on a Persian Windows), which is then said in the note.
// encoding ("utf-8", "utf-16", "utf-16le", "utf-16be", "windows-1256", any case) forces one.
// Nothing is ever replaced: text that is not valid in the encoding read throws.
ListText decodeListText(std::string_view bytes, std::string_view encoding = {});

} // namespace cataloguetool
