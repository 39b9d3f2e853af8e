#include "papers/CaseFold.h"

#include "papers/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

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
        const auto ca = decodeUtf8(a, i);
        const auto cb = decodeUtf8(b, j);
        if (!ca || !cb || foldCase(*ca) != foldCase(*cb)) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

} // namespace papers
