#pragma once

#include <string>
#include <string_view>

namespace cataloguetool {

// A name as a person means it: Latin letters in lower case, without spaces, '_', '-', '.' and
// zero-width non-joiners, and with the Arabic forms of yeh and kaf taken as the Persian ones, so
// that "Paper_ID", "paper id" and "PaperID" are one name, and so are "کد" typed on an Arabic or
// a Persian keyboard.
std::u32string looseName(std::string_view utf8);

// Latin capitals in lower case, the rest as it is: for words of a fixed form (".PDF", "Oral").
std::string lowerAscii(std::string_view text);

// Whether two loose names differ by a slip: at most one edit for short names, two for others,
// and the same digits in both.
bool isNearName(std::u32string_view a, std::u32string_view b);

} // namespace cataloguetool
