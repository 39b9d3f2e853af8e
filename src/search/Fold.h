#pragma once

#include <string>
#include <string_view>

namespace search {

// The comparison form of a text: simple case folding, the Persian/Arabic letter variants to
// one letter, Persian and Arabic-Indic digits to ASCII, presentation forms and the
// compatibility forms of typesetting (ligatures such as U+FB01, typeset spaces, full-width
// letters) to their base letters, control characters and line separators to a space, and
// zero-width non-joiner, tatweel and harakat removed. One table, applied alike to stored text
// and search text. A lone surrogate stays as the code point of its value.
std::u32string fold(std::u16string_view text);

// The same for one code point.
std::u32string fold(char32_t c);

} // namespace search
