#pragma once

#include <string_view>

namespace papers {

// Unicode simple case folding of one code point (unlisted code points fold to themselves).
char32_t foldCase(char32_t c);

// Whether two UTF-8 names are equal regardless of letter case. Names that are not well-formed
// UTF-8 only equal themselves, so that two different undecodable names never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace papers
