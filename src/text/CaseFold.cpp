/*
 * Compares names without regard to case in two ways: by code point through a sorted folding table
 * for UTF-8, and by a fixed Latin-1 rule for UTF-16 units. Neither builds a folded copy of the
 * names.
 */
#include "text/CaseFold.h"

#include "text/Utf8.h"

#include <algorithm>
#include <iterator>

namespace text {

namespace {

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair kFolds[] = {
#include "text/CaseFoldTable.inc"
};

// foldCase searches by halves, so an entry out of order could be missed; this stops the build
// instead.
static_assert(std::is_sorted(std::begin(kFolds), std::end(kFolds),
                             [](const FoldPair& a, const FoldPair& b) { return a.from < b.from; }));

char16_t lowerLatin1(char16_t c) {
    // 0xD7 is the multiplication sign; adding 0x20 would make it equal to the division sign, 0xF7.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

} // namespace

char32_t foldCase(char32_t c) {
    const auto* it =
        std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                         [](const FoldPair& pair, char32_t value) { return pair.from < value; });
    // The search gives the first entry not below c, which may belong to a later character.
    return it != std::end(kFolds) && it->from == c ? it->to : c;
}

bool equalsUnderCaseFolding(std::string_view a, std::string_view b) {
    // Comparing bytes first lets a malformed name equal itself; the loop refuses whatever does not
    // decode.
    if (a == b) {
        return true;
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = decodeUtf8(a, i);
        const auto cb = decodeUtf8(b, j);
        if (!ca || !cb || foldCase(*ca) != foldCase(*cb)) {
            return false;
        }
    }
    // Both must be used up, or a name would equal its own prefix. Byte lengths are not compared
    // earlier, as folded pairs can differ in length.
    return i == a.size() && j == b.size();
}

bool equalsIgnoringLatin1Case(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerLatin1(a[i]) != lowerLatin1(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace text
