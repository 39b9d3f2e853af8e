#include "search/LikePattern.h"

#include "search/FoldTable.h"

#include <algorithm>

namespace search {

namespace {

// Not a code point, so no folded text character equals it.
constexpr char32_t kAnyOne = 0xFFFFFFFF;
constexpr std::size_t kNotFound = std::u32string_view::npos;

// Marks of a code unit for a "%literal%" pattern.
// The bits are placed so that (mark >> 2) and (next mark >> 1) line up with kMayStart.
constexpr std::uint8_t kMayStart = 1;  // may fold to a run holding the first character
constexpr std::uint8_t kMayFollow = 2; // may fold to a run starting with the second, or nothing
constexpr std::uint8_t kSeveral = 4;   // folds to several characters, or is a surrogate

} // namespace

LikePattern::LikePattern(std::u16string_view pattern) {
    // The wildcards are read from the pattern as typed; only the literal runs are folded.
    std::u32string folded;
    Segment current;
    std::size_t literalStart = 0;
    const auto foldLiteral = [&](std::size_t end) {
        const std::size_t n =
            detail::foldInto(pattern.substr(literalStart, end - literalStart), folded);
        m_units.append(folded, 0, n);
    };
    const auto closeSegment = [this, &current] {
        current.length = m_units.size() - current.begin;
        m_segments.push_back(current);
        current = Segment{m_units.size(), 0, false, 0};
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%' && pattern[i] != u'_') {
            continue;
        }
        foldLiteral(i);
        literalStart = i + 1;
        if (pattern[i] == u'_') {
            m_units.push_back(kAnyOne);
            current.hasAnyOne = true;
        } else {
            m_hasAnyRun = true;
            closeSegment();
        }
    }
    foldLiteral(pattern.size());
    closeSegment();

    m_failure.assign(m_units.size(), 0);
    // Only inner segments are searched for; the first and the last are compared in place.
    for (std::size_t i = 1; i + 1 < m_segments.size(); ++i) {
        prepareSearch(m_segments[i]);
    }
    prepareContaining();
}

void LikePattern::prepareContaining() {
    std::size_t literal = 0;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].length == 0) {
            continue;
        }
        if (literal != 0 || i == 0 || i + 1 == m_segments.size() ||
            m_units[m_segments[i].begin] == kAnyOne) {
            return;
        }
        literal = i;
    }
    if (literal == 0) {
        return;
    }
    m_containing = literal;
    const Segment& segment = m_segments[literal];
    const char32_t first = m_units[segment.begin];
    const char32_t second = segment.length > 1 ? m_units[segment.begin + 1] : kAnyOne;
    m_startUnits.assign(0x10000, 0);
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (detail::bmpDelta(u) == 0 && (u & 0xF800) != 0xD800) {
            // Most units stand for themselves.
            m_startUnits[u] = (u == first ? kMayStart : 0) | (u == second ? kMayFollow : 0) |
                              (second == kAnyOne ? kMayFollow : 0);
            continue;
        }
        std::uint8_t flags = 0;
        std::size_t length = 0;
        detail::foldCodePoint(u, [&](char32_t f) {
            flags |= f == first ? kMayStart : 0;
            flags |= length++ == 0 && f == second ? kMayFollow : 0;
        });
        // Surrogates and runs of several characters are always looked at closely; a unit
        // that folds to nothing may stand between the first character and the second.
        if ((u & 0xF800) == 0xD800) {
            flags = kMayStart | kMayFollow | kSeveral;
        } else if (length != 1 || second == kAnyOne) {
            flags |= kMayFollow | (length > 1 ? kSeveral : 0);
        }
        m_startUnits[u] = flags;
    }
}

void LikePattern::prepareSearch(Segment& segment) {
    const char32_t* p = m_units.data() + segment.begin;
    const std::size_t m = segment.length;
    if (m < 2) {
        return;
    }
    // Horspool: after a mismatch the window moves so that its last character lines up with the
    // last place in the segment (bar the final one) that can hold it. Shifts are capped at 255,
    // which only makes some of them shorter than they could be.
    std::size_t anyShift = std::min<std::size_t>(m, 255);
    for (std::size_t j = 0; j + 1 < m; ++j) {
        if (p[j] == kAnyOne) {
            anyShift = std::min(anyShift, m - 1 - j);
        }
    }
    segment.shifts = m_shifts.size();
    m_shifts.resize(m_shifts.size() + 256, static_cast<std::uint8_t>(anyShift));
    std::uint8_t* shifts = m_shifts.data() + segment.shifts;
    for (std::size_t j = 0; j + 1 < m; ++j) {
        if (p[j] != kAnyOne) {
            std::uint8_t& s = shifts[p[j] & 0xFF];
            s = static_cast<std::uint8_t>(std::min<std::size_t>(s, m - 1 - j));
        }
    }
    if (segment.hasAnyOne) {
        return;
    }
    std::size_t* fail = m_failure.data() + segment.begin;
    std::size_t k = 0;
    for (std::size_t i = 1; i < m; ++i) {
        while (k > 0 && p[i] != p[k]) {
            k = fail[k - 1];
        }
        if (p[i] == p[k]) {
            ++k;
        }
        fail[i] = k;
    }
}

bool LikePattern::matches(std::u16string_view text) const {
    return m_startUnits.empty() ? matchesFolded(text) : matchesContaining(text);
}

bool LikePattern::matchesContaining(std::u16string_view text) const {
    const Segment& segment = m_segments[m_containing];
    const char32_t key = m_units[segment.begin];
    const std::uint8_t* const flags = m_startUnits.data();
    // After the last unit comes nothing, which is a second character only when none is needed.
    const std::uint8_t atEnd = segment.length > 1 ? 0 : kMayFollow;
    // Comparisons that may be spent on starts that fail before the whole text is folded and
    // searched in linear time instead, so that repetitive texts cannot make this quadratic.
    std::size_t budget = 2 * text.size() + 2 * m_segments[m_containing].length;
    const char16_t* u = text.data();
    const char16_t* const end = u + text.size();
    char32_t head[256];
    for (;;) {
        // A unit that folds to the first character alone can only start a match when the
        // next unit may bring the second: one test of both marks per unit.
        const auto mayStart = [flags](char16_t here, std::uint8_t next) {
            return (flags[here] & ((flags[here] >> 2) | (next >> 1)) & kMayStart) != 0;
        };
        while (u + 1 < end && !mayStart(u[0], flags[u[1]])) {
            ++u;
        }
        if (u + 1 >= end && (u == end || !mayStart(u[0], atEnd))) {
            return false;
        }
        const char32_t c = detail::nextCodePoint(u, end);
        std::size_t headLength = 0;
        detail::foldCodePoint(c, [&head, &headLength](char32_t f) { head[headLength++] = f; });
        for (std::size_t r = 0; r < headLength; ++r) {
            if (head[r] != key) {
                continue;
            }
            std::size_t compared = 0;
            if (continuesAt(head + r, headLength - r, u, end, compared)) {
                return true;
            }
            if (budget < compared) {
                return matchesFolded(text);
            }
            budget -= compared;
        }
    }
}

bool LikePattern::continuesAt(const char32_t* head, std::size_t headLength, const char16_t* next,
                              const char16_t* end, std::size_t& compared) const {
    const Segment& segment = m_segments[m_containing];
    const char32_t* p = m_units.data() + segment.begin;
    std::size_t j = 0;
    bool same = true;
    const auto compare = [&](char32_t f) {
        if (same && j < segment.length) {
            same = f == p[j] || p[j] == kAnyOne;
            ++j;
        }
    };
    for (std::size_t i = 0; i < headLength; ++i) {
        compare(head[i]);
    }
    while (same && j < segment.length && next != end) {
        detail::foldCodePoint(detail::nextCodePoint(next, end), compare);
    }
    compared += j;
    return same && j == segment.length;
}

bool LikePattern::matchesFolded(std::u16string_view text) const {
    const std::u32string_view t(m_text.data(), detail::foldInto(text, m_text));
    const std::size_t n = t.size();
    if (!m_hasAnyRun) {
        return n == m_segments.front().length && matchesAt(m_segments.front(), t.data());
    }
    const Segment& prefix = m_segments.front();
    const Segment& suffix = m_segments.back();
    if (prefix.length + suffix.length > n || !matchesAt(prefix, t.data()) ||
        !matchesAt(suffix, t.data() + n - suffix.length)) {
        return false;
    }
    // The leftmost place of each inner segment leaves the most room for the ones after it.
    const std::u32string_view inner = t.substr(0, n - suffix.length);
    std::size_t pos = prefix.length;
    // Comparisons that Horspool may spend on places that fail, over all segments, before the
    // linear search takes over, so that repetitive texts cannot make it quadratic.
    std::size_t budget = 2 * n + 2 * m_units.size();
    for (std::size_t i = 1; i + 1 < m_segments.size(); ++i) {
        const std::size_t found = find(m_segments[i], inner, pos, budget);
        if (found == kNotFound) {
            return false;
        }
        pos = found + m_segments[i].length;
    }
    return true;
}

std::size_t LikePattern::matchedLength(const Segment& segment, const char32_t* text) const {
    const char32_t* p = m_units.data() + segment.begin;
    std::size_t i = 0;
    while (i < segment.length && (p[i] == text[i] || p[i] == kAnyOne)) {
        ++i;
    }
    return i;
}

std::size_t LikePattern::find(const Segment& segment, std::u32string_view text, std::size_t from,
                              std::size_t& budget) const {
    const std::size_t m = segment.length;
    if (from > text.size() || text.size() - from < m) {
        return kNotFound;
    }
    if (m == 0) {
        return from;
    }
    const char32_t* p = m_units.data() + segment.begin;
    if (m == 1) {
        if (p[0] == kAnyOne) {
            return from;
        }
        const std::size_t found = text.find(p[0], from);
        return found;
    }
    const std::uint8_t* shifts = m_shifts.data() + segment.shifts;
    const char32_t last = p[m - 1];
    if (budget == 0 && !segment.hasAnyOne) {
        return findLinear(segment, text, from);
    }
    for (std::size_t pos = from; pos + m <= text.size();) {
        const char32_t c = text[pos + m - 1];
        if (c == last || last == kAnyOne) {
            const std::size_t matched = matchedLength(segment, text.data() + pos);
            if (matched == m) {
                return pos;
            }
            if (!segment.hasAnyOne) {
                if (budget < matched) {
                    budget = 0;
                    return findLinear(segment, text, pos);
                }
                budget -= matched;
            }
        }
        pos += shifts[c & 0xFF];
    }
    return kNotFound;
}

std::size_t LikePattern::findLinear(const Segment& segment, std::u32string_view text,
                                    std::size_t from) const {
    const char32_t* p = m_units.data() + segment.begin;
    const std::size_t* fail = m_failure.data() + segment.begin;
    std::size_t k = 0;
    for (std::size_t pos = from; pos < text.size(); ++pos) {
        const char32_t c = text[pos];
        while (k > 0 && p[k] != c) {
            k = fail[k - 1];
        }
        if (p[k] == c && ++k == segment.length) {
            return pos + 1 - segment.length;
        }
    }
    return kNotFound;
}

} // namespace search
