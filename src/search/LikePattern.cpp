#include "search/LikePattern.h"

#include "search/FoldTable.h"

namespace search {

namespace {

// Not a code point, so no folded text character equals it.
constexpr char32_t kAnyOne = 0xFFFFFFFF;

} // namespace

LikePattern::LikePattern(std::u16string_view pattern) {
    m_units.reserve(pattern.size());
    Segment current;
    const auto closeSegment = [this, &current] {
        current.length = m_units.size() - current.begin;
        m_segments.push_back(current);
        current = Segment{m_units.size(), 0, false};
    };
    // The wildcards are read from the pattern as typed; only the literal runs are folded.
    std::size_t literalStart = 0;
    const auto foldLiteral = [this, &pattern, &literalStart](std::size_t end) {
        detail::foldUtf16(pattern.substr(literalStart, end - literalStart), [this](char32_t c) {
            m_units.push_back(c);
            return true;
        });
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
    bool anyOne = false;
    for (const Segment& s : m_segments) {
        anyOne = anyOne || s.hasAnyOne;
        if (s.hasAnyOne) {
            continue;
        }
        const char32_t* p = m_units.data() + s.begin;
        std::size_t* fail = m_failure.data() + s.begin;
        std::size_t k = 0;
        for (std::size_t i = 1; i < s.length; ++i) {
            while (k > 0 && p[i] != p[k]) {
                k = fail[k - 1];
            }
            if (p[i] == p[k]) {
                ++k;
            }
            fail[i] = k;
        }
    }
    m_streaming =
        m_hasAnyRun && !anyOne && m_segments.front().length == 0 && m_segments.back().length == 0;
}

bool LikePattern::matches(std::u16string_view text) const {
    if (m_streaming) {
        return matchesStreaming(text);
    }
    m_text.clear();
    detail::foldUtf16(text, [this](char32_t c) {
        m_text.push_back(c);
        return true;
    });
    const std::size_t n = m_text.size();
    if (!m_hasAnyRun) {
        return n == m_segments.front().length && matchesAt(m_segments.front(), 0);
    }
    const Segment& prefix = m_segments.front();
    const Segment& suffix = m_segments.back();
    if (prefix.length + suffix.length > n || !matchesAt(prefix, 0) ||
        !matchesAt(suffix, n - suffix.length)) {
        return false;
    }
    // The leftmost place of each inner segment leaves the most room for the ones after it.
    std::size_t pos = prefix.length;
    const std::size_t limit = n - suffix.length;
    for (std::size_t i = 1; i + 1 < m_segments.size(); ++i) {
        const std::size_t found = find(m_segments[i], pos, limit);
        if (found == std::u32string::npos) {
            return false;
        }
        pos = found + m_segments[i].length;
    }
    return true;
}

bool LikePattern::matchesStreaming(std::u16string_view text) const {
    // Inner segments in order, each with the Knuth-Morris-Pratt automaton fed one folded
    // character at a time; the text is done with as soon as the last one is found.
    std::size_t segment = 1;
    const std::size_t last = m_segments.size() - 1;
    while (segment < last && m_segments[segment].length == 0) {
        ++segment;
    }
    if (segment == last) {
        return true;
    }
    const char32_t* p = m_units.data() + m_segments[segment].begin;
    const std::size_t* fail = m_failure.data() + m_segments[segment].begin;
    std::size_t length = m_segments[segment].length;
    std::size_t k = 0;
    const bool complete = detail::foldUtf16(text, [&](char32_t c) {
        while (k > 0 && p[k] != c) {
            k = fail[k - 1];
        }
        if (p[k] != c) {
            return true;
        }
        if (++k < length) {
            return true;
        }
        do {
            ++segment;
        } while (segment < last && m_segments[segment].length == 0);
        if (segment == last) {
            return false;
        }
        p = m_units.data() + m_segments[segment].begin;
        fail = m_failure.data() + m_segments[segment].begin;
        length = m_segments[segment].length;
        k = 0;
        return true;
    });
    return !complete;
}

bool LikePattern::matchesAt(const Segment& segment, std::size_t pos) const {
    const char32_t* p = m_units.data() + segment.begin;
    const char32_t* t = m_text.data() + pos;
    for (std::size_t i = 0; i < segment.length; ++i) {
        if (p[i] != t[i] && p[i] != kAnyOne) {
            return false;
        }
    }
    return true;
}

std::size_t LikePattern::find(const Segment& segment, std::size_t from, std::size_t limit) const {
    if (limit < from || limit - from < segment.length) {
        return std::u32string::npos;
    }
    if (segment.hasAnyOne) {
        for (std::size_t pos = from; pos + segment.length <= limit; ++pos) {
            if (matchesAt(segment, pos)) {
                return pos;
            }
        }
        return std::u32string::npos;
    }
    if (segment.length == 0) {
        return from;
    }
    const char32_t* p = m_units.data() + segment.begin;
    const std::size_t* fail = m_failure.data() + segment.begin;
    std::size_t k = 0;
    for (std::size_t pos = from; pos < limit; ++pos) {
        const char32_t c = m_text[pos];
        while (k > 0 && p[k] != c) {
            k = fail[k - 1];
        }
        if (p[k] == c && ++k == segment.length) {
            return pos + 1 - segment.length;
        }
    }
    return std::u32string::npos;
}

} // namespace search
