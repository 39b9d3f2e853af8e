#pragma once

#include <string_view>

namespace text {

// Unicode simple case folding of one code point (unlisted code points fold to themselves).
char32_t foldCase(char32_t c);

// Whether two UTF-8 names are equal under Unicode simple case folding, as file names on Windows
// are compared. Names that are not well-formed UTF-8 only equal themselves, so that two
// different undecodable names never match.
bool equalsUnderCaseFolding(std::string_view a, std::string_view b);

// Whether two names are equal when the capital letters of Latin-1 (A-Z and U+00C0-U+00DE but
// U+00D7) are taken as their small letters, unit for unit, as Jet compares table and column
// names; every other character, ÿ and Ÿ included, only equals itself.
bool equalsIgnoringLatin1Case(std::u16string_view a, std::u16string_view b);

} // namespace text
