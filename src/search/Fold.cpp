#include "search/Fold.h"

#include "search/FoldTable.h"

namespace search {

std::u32string fold(std::u16string_view text) {
    std::u32string out;
    out.resize(detail::foldInto(text, out));
    return out;
}

std::u32string fold(char32_t c) {
    std::u32string out;
    detail::foldCodePoint(c, [&out](char32_t f) { out.push_back(f); });
    return out;
}

} // namespace search
