/*
 * Splits a LIKE pattern into folded runs and computes the failure links a matcher needs to search
 * for a run. The wildcards are found before folding, so folding can neither create nor hide one.
 */
#include "search/PatternParts.h"

#include "search/FoldTable.h"

namespace search::detail {

// "a%_b" gives the units a, kAnyOne, b and the runs {0, 1, false} and {1, 2, true}.
PatternParts splitPattern(std::u16string_view pattern) {
    PatternParts parts;
    std::u32string folded;
    PatternRun current;
    std::size_t literalStart = 0;
    const auto foldLiteral = [&](std::size_t end) {
        const std::size_t n = foldInto(pattern.substr(literalStart, end - literalStart), folded);
        parts.units.append(folded, 0, n);
    };
    const auto closeRun = [&] {
        current.length = parts.units.size() - current.begin;
        parts.runs.push_back(current);
        current = PatternRun{parts.units.size(), 0, false};
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' && pattern[i] != u'_') {
            continue;
        }
        foldLiteral(i);
        literalStart = i + 1;
        if (pattern[i] == u'_') {
            parts.units.push_back(kAnyOne);
            current.hasAnyOne = true;
        } else {
            closeRun();
        }
    }
    foldLiteral(pattern.size());
    closeRun();
    return parts;
}

void failureLinks(const char32_t* p, std::size_t length, std::size_t* fail) {
    if (length == 0) {
        return;
    }
    fail[0] = 0;
    std::size_t k = 0;
    for (std::size_t i = 1; i < length; ++i) {
        // On a mismatch k falls back to the next shorter border: for "aabaaa" the links are 0, 1,
        // 0, 1, 2, 2.
        while (k > 0 && p[i] != p[k]) {
            k = fail[k - 1];
        }
        if (p[i] == p[k]) {
            ++k;
        }
        fail[i] = k;
    }
}

} // namespace search::detail
