#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search::detail {

// Not a code point, so no folded text character equals it: a pattern's '_' among its folded
// characters.
inline constexpr char32_t kAnyOne = 0xFFFFFFFF;

// A run of a pattern's folded characters between two '%' signs (or an end).
struct PatternRun {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool hasAnyOne = false;
};

// A LIKE pattern taken apart: its folded characters, '_' as kAnyOne, and their runs between
// the '%' signs in order, empty ones included (a pattern without '%' is one run). The wildcards
// are read from the pattern as typed; only the literal pieces are folded.
struct PatternParts {
    std::u32string units;
    std::vector<PatternRun> runs;
};
PatternParts splitPattern(std::u16string_view pattern);

// The Knuth-Morris-Pratt failure links of a run without '_': fail[i] is the length of the
// longest proper prefix of p[0..i] that is also its suffix.
void failureLinks(const char32_t* p, std::size_t length, std::size_t* fail);

} // namespace search::detail
