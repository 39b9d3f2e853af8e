#pragma once

#include <string>
#include <string_view>

namespace jet {

// UTF-8 <-> UTF-16 conversion. Unpaired surrogates and malformed UTF-8 become U+FFFD; nothing
// throws, because text from a file or a user is never trusted to be well formed.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// Appends the UTF-8 form of text to out (no allocation of a temporary).
void appendUtf8(std::string& out, std::u16string_view text);

// ASCII-and-Latin case-insensitive equality as used for table and column names.
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace jet
