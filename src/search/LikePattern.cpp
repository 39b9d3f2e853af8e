#include "search/LikePattern.h"

#include "search/FoldTable.h"
#include "search/PatternParts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace search {

namespace {

using detail::kAnyOne;
constexpr std::size_t kNotFound = std::u32string_view::npos;

// Marks of a code unit for a "%literal%" pattern.
// The bits are placed so that (mark >> 2) and (next mark >> 1) line up with kMayStart.
constexpr std::uint8_t kMayStart = 1;  // may fold to a run holding the anchor
constexpr std::uint8_t kMayFollow = 2; // may fold to a run starting with the character after
                                       // the anchor, or to nothing
constexpr std::uint8_t kSeveral = 4;   // folds to several characters, or is a surrogate

// Rough shares, in thousandths, of the characters that most Persian and English text is made
// of; any other character counts as rare.
struct Share {
    char16_t letter;
    std::uint32_t perMille;
};
constexpr Share kCommonShares[] = {
    {u' ', 170},     {u'\u0627', 110}, {u'\u06CC', 95}, {u'\u0647', 65}, {u'\u0631', 60},
    {u'\u062F', 55}, {u'\u0646', 55},  {u'\u0648', 50}, {u'\u0645', 45}, {u'\u062A', 37},
    {u'\u0628', 35}, {u'\u0633', 28},  {u'\u0634', 20}, {u'\u06A9', 20}, {u'\u0644', 18},
    {u'\u0632', 14}, {u'e', 110},      {u'a', 80},      {u'o', 75},      {u'i', 70},
    {u'u', 28},
};
constexpr std::uint32_t kRareShare = 5;
// '_' or the end of the literal after a place: the next unit may be anything.
constexpr std::uint32_t kAnyShare = 1000;

std::uint32_t shareOf(char32_t c) {
    for (const Share& s : kCommonShares) {
        // The table holds letters that fold to themselves; the variants fold onto them.
        if (c == s.letter) {
            return s.perMille;
        }
    }
    return c == kAnyOne ? kAnyShare : kRareShare;
}

// The place of a literal to look for first. The scan looks for a unit that may hold its
// character followed by one that may hold the next, so the place whose pair is least likely
// leaves the fewest places in a text for a closer look. The literal does not start with '_'.
std::size_t rarestPlace(const char32_t* p, std::size_t length) {
    std::size_t best = 0;
    std::uint64_t bestShare = ~std::uint64_t{0};
    for (std::size_t i = 0; i < length; ++i) {
        if (p[i] == kAnyOne) {
            continue;
        }
        const std::uint64_t share =
            std::uint64_t{shareOf(p[i])} * (i + 1 < length ? shareOf(p[i + 1]) : kAnyShare);
        if (share < bestShare) {
            best = i;
            bestShare = share;
        }
    }
    return best;
}

using Lanes = std::array<std::uint16_t, 8>;

#ifdef __SSE2__
__m128i loadLanes(const void* from) {
    __m128i v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

__m128i rareUnits(__m128i units) {
    return _mm_cmpgt_epi16(_mm_xor_si128(units, _mm_set1_epi16(static_cast<short>(0x8000))),
                           _mm_set1_epi16(static_cast<short>(0xD7FF ^ 0x8000)));
}

// Per run, two lanes: first + 0x8000 and length ^ 0x8000, so that the signed compare that SSE2
// has tells unit - first < length unsigned.
[[gnu::always_inline]] inline __m128i inRuns(const Lanes* runs, std::size_t count, __m128i units) {
    __m128i in = _mm_setzero_si128();
    const auto add = [&](std::size_t i) {
        in = _mm_or_si128(in, _mm_cmpgt_epi16(loadLanes(runs[2 * i + 1].data()),
                                              _mm_sub_epi16(units, loadLanes(runs[2 * i].data()))));
    };
    // Unrolled: the count is the same for every block.
    switch (count) {
    case 8:
        add(7);
        [[fallthrough]];
    case 7:
        add(6);
        [[fallthrough]];
    case 6:
        add(5);
        [[fallthrough]];
    case 5:
        add(4);
        [[fallthrough]];
    case 4:
        add(3);
        [[fallthrough]];
    case 3:
        add(2);
        [[fallthrough]];
    case 2:
        add(1);
        [[fallthrough]];
    case 1:
        add(0);
        [[fallthrough]];
    default:
        break;
    }
    return in;
}

// The first unit from u on that may start a match by the runs (the starts first, then the
// follows), or the start of the last eight units.
const char16_t* skipBlocks(const Lanes* runs, std::size_t starts, std::size_t follows,
                           const char16_t* u, const char16_t* end) {
    for (; end - u > 8; u += 8) {
        const __m128i here = loadLanes(u);
        const __m128i after = loadLanes(u + 1);
        const __m128i follow =
            _mm_or_si128(rareUnits(after), inRuns(runs + 2 * starts, follows, after));
        const __m128i hit =
            _mm_or_si128(rareUnits(here), _mm_and_si128(inRuns(runs, starts, here), follow));
        // Two mask bits per unit.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            return u + std::countr_zero(mask) / 2;
        }
    }
    return u;
}

// Appends the lanes of the runs of units below 0xD800 with `mark` and returns how many there
// are, unless they are more than the scan tests at once.
bool appendRuns(const std::vector<std::uint8_t>& marks, std::uint8_t mark,
                std::vector<Lanes>& lanes, std::size_t& count) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
    for (std::uint16_t u = 0; u < 0xD800; ++u) {
        if ((marks[u] & mark) == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().first + runs.back().second == u) {
            ++runs.back().second;
        } else if (runs.size() == 8) {
            return false;
        } else {
            runs.emplace_back(u, 1);
        }
    }
    for (const auto& [first, length] : runs) {
        lanes.emplace_back();
        lanes.back().fill(static_cast<std::uint16_t>(first + 0x8000));
        lanes.emplace_back();
        lanes.back().fill(static_cast<std::uint16_t>(length ^ 0x8000));
    }
    count = runs.size();
    return true;
}
#else
const char16_t* skipBlocks(const Lanes*, std::size_t, std::size_t, const char16_t* u,
                           const char16_t*) {
    return u;
}
#endif

} // namespace

LikePattern::LikePattern(std::u16string_view pattern) {
    detail::PatternParts parts = detail::splitPattern(pattern);
    m_units = std::move(parts.units);
    m_hasAnyRun = parts.runs.size() > 1;
    m_segments.reserve(parts.runs.size());
    for (const detail::PatternRun& run : parts.runs) {
        m_segments.push_back(Segment{run.begin, run.length, run.hasAnyOne, 0});
    }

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
    m_anchor = rarestPlace(m_units.data() + segment.begin, segment.length);
    const char32_t first = m_units[segment.begin + m_anchor];
    const char32_t second =
        m_anchor + 1 < segment.length ? m_units[segment.begin + m_anchor + 1] : kAnyOne;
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
        // that folds to nothing may stand between the anchor and the character after it.
        if ((u & 0xF800) == 0xD800) {
            flags = kMayStart | kMayFollow | kSeveral;
        } else if (length != 1 || second == kAnyOne) {
            flags |= kMayFollow | (length > 1 ? kSeveral : 0);
        }
        m_startUnits[u] = flags;
    }
#ifdef __SSE2__
    // A start that folds to several characters needs no follower: the pair test would miss it.
    const bool severalStart =
        std::any_of(m_startUnits.begin(), m_startUnits.begin() + 0xD800,
                    [](std::uint8_t m) { return (m & kMayStart) != 0 && (m & kSeveral) != 0; });
    m_runsFit = !severalStart && appendRuns(m_startUnits, kMayStart, m_runLanes, m_startRuns) &&
                appendRuns(m_startUnits, kMayFollow, m_runLanes, m_followRuns);
#endif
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
    detail::failureLinks(p, m, m_failure.data() + segment.begin);
}

bool LikePattern::matches(std::u16string_view text) const {
    return m_startUnits.empty() ? matchesFolded(text) : matchesContaining(text);
}

bool LikePattern::matchesContaining(std::u16string_view text) const {
    const Segment& segment = m_segments[m_containing];
    const char32_t key = m_units[segment.begin + m_anchor];
    const std::uint8_t* const flags = m_startUnits.data();
    // After the last unit comes nothing, which is a next character only when none is needed.
    const std::uint8_t atEnd = m_anchor + 1 < segment.length ? 0 : kMayFollow;
    // Code points that may be looked at around places that fail before the whole text is
    // folded and searched in linear time instead, so that repetitive texts cannot make this
    // quadratic.
    std::size_t budget = 2 * text.size() + 2 * segment.length;
    const char16_t* const begin = text.data();
    const char16_t* u = begin;
    const char16_t* const end = u + text.size();
    char32_t head[256];
    const auto skip = [this, end](const char16_t* p) {
        return m_runsFit && end - p > 8
                   ? skipBlocks(m_runLanes.data(), m_startRuns, m_followRuns, p, end)
                   : p;
    };
    for (;;) {
        // A unit that folds to the anchor alone can only be the anchor's place when the next
        // unit may bring the character after it: one test of both marks per unit.
        const auto mayStart = [flags](char16_t here, std::uint8_t next) {
            return (flags[here] & ((flags[here] >> 2) | (next >> 1)) & kMayStart) != 0;
        };
        u = skip(u);
        while (u + 1 < end && !mayStart(u[0], flags[u[1]])) {
            u = skip(u + 1);
        }
        if (u + 1 >= end && (u == end || !mayStart(u[0], atEnd))) {
            return false;
        }
        const char16_t* const at = u;
        const char32_t c = detail::nextCodePoint(u, end);
        std::size_t headLength = 0;
        detail::foldCodePoint(c, [&head, &headLength](char32_t f) { head[headLength++] = f; });
        for (std::size_t r = 0; r < headLength; ++r) {
            if (head[r] != key) {
                continue;
            }
            std::size_t looked = 0;
            if (continuesAt(head + r, headLength - r, u, end, looked) &&
                precedesAt(head, r, begin, at, looked)) {
                return true;
            }
            if (budget < looked) {
                return matchesFolded(text);
            }
            budget -= looked;
        }
    }
}

bool LikePattern::continuesAt(const char32_t* head, std::size_t headLength, const char16_t* next,
                              const char16_t* end, std::size_t& looked) const {
    const Segment& segment = m_segments[m_containing];
    const char32_t* p = m_units.data() + segment.begin;
    std::size_t j = m_anchor;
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
    // Every code point counts, also those that fold to nothing, so that the work stays within
    // the budget.
    ++looked;
    while (same && j < segment.length && next != end) {
        detail::foldCodePoint(detail::nextCodePoint(next, end), compare);
        ++looked;
    }
    return same && j == segment.length;
}

bool LikePattern::precedesAt(const char32_t* head, std::size_t headLength, const char16_t* begin,
                             const char16_t* at, std::size_t& looked) const {
    const char32_t* p = m_units.data() + m_segments[m_containing].begin;
    std::size_t j = m_anchor;
    bool same = true;
    const auto compare = [&](char32_t f) {
        same = f == p[j - 1] || p[j - 1] == kAnyOne;
        --j;
    };
    for (std::size_t i = headLength; same && j > 0 && i > 0; --i) {
        compare(head[i - 1]);
    }
    char32_t run[256];
    while (same && j > 0 && at != begin) {
        // Back over one code point, read as nextCodePoint reads it forwards: a low surrogate
        // pairs with a high one right before it.
        const char16_t* from = at - 1;
        if ((*from & 0xFC00) == 0xDC00 && from != begin && (from[-1] & 0xFC00) == 0xD800) {
            --from;
        }
        const char16_t* q = from;
        const char32_t c = detail::nextCodePoint(q, at);
        at = from;
        std::size_t n = 0;
        detail::foldCodePoint(c, [&run, &n](char32_t f) { run[n++] = f; });
        for (std::size_t i = n; same && j > 0 && i > 0; --i) {
            compare(run[i - 1]);
        }
        ++looked;
    }
    return same && j == 0;
}

bool LikePattern::matchesFolded(std::u16string_view text) const {
    // Folded first: folding may move the buffer, and the order in which a call's arguments are
    // evaluated is the compiler's.
    const std::size_t folded = detail::foldInto(text, m_text);
    const std::u32string_view t(m_text.data(), folded);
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
