#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace text {

// The offsets, in UTF-16 units, at which text may be cut without splitting a user-perceived
// character: the boundaries of extended grapheme clusters as Unicode's text segmentation gives
// them (a letter with its marks, a surrogate pair, an emoji sequence, a flag). Both ends
// included; for empty text, only 0.
std::vector<std::size_t> graphemeBoundaries(std::u16string_view text);

} // namespace text
