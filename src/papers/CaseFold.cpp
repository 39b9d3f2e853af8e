#include "papers/CaseFold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace papers {

namespace {

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair kFolds[] = {
#include "papers/CaseFoldTable.inc"
};

static_assert(std::is_sorted(std::begin(kFolds), std::end(kFolds),
                             [](const FoldPair& a, const FoldPair& b) { return a.from < b.from; }));

// Decodes one code point at pos and advances pos; none when the bytes there are not
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> decode(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() - pos < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return cp;
}

} // namespace

char32_t foldCase(char32_t c) {
    const auto* it =
        std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                         [](const FoldPair& pair, char32_t value) { return pair.from < value; });
    return it != std::end(kFolds) && it->from == c ? it->to : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = decode(a, i);
        const auto cb = decode(b, j);
        if (!ca || !cb || foldCase(*ca) != foldCase(*cb)) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

} // namespace papers
