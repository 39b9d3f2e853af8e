#include "search/MatchRuns.h"

#include "search/Fold.h"
#include "search/FoldTable.h"
#include "search/PatternParts.h"
#include "text/Graphemes.h"

#include <algorithm>
#include <utility>

namespace search {

namespace {

using detail::kAnyOne;
constexpr std::size_t kNotFound = std::u32string_view::npos;

// The folded text, and for each of its characters the code units of the code point it came
// from: a presentation form that folds to two letters gives both the same units.
struct TrackedText {
    std::u32string folded;
    std::vector<std::pair<std::size_t, std::size_t>> units;
};

TrackedText foldTracked(std::u16string_view text) {
    TrackedText out;
    out.folded.reserve(text.size());
    out.units.reserve(text.size());
    const char16_t* const begin = text.data();
    const char16_t* p = begin;
    const char16_t* const end = p + text.size();
    while (p != end) {
        const std::size_t from = static_cast<std::size_t>(p - begin);
        const char32_t c = detail::nextCodePoint(p, end);
        const std::size_t to = static_cast<std::size_t>(p - begin);
        detail::foldCodePoint(c, [&out, from, to](char32_t f) {
            out.folded.push_back(f);
            out.units.emplace_back(from, to);
        });
    }
    return out;
}

// The search text as the pieces between its '%' signs, folded, with '_' as kAnyOne. Pieces
// that fold to nothing are left out: around a '%' they match anywhere, and a '%' at either end
// adds nothing to the "%" + text + "%" that the search compares.
class Pieces {
public:
    explicit Pieces(std::u16string_view searchText) {
        detail::PatternParts parts = detail::splitPattern(searchText);
        m_units = std::move(parts.units);
        for (const detail::PatternRun& run : parts.runs) {
            if (run.length > 0) {
                m_pieces.push_back({run.begin, run.length, run.hasAnyOne});
            }
        }
        m_failure.assign(m_units.size(), 0);
        for (const Piece& piece : m_pieces) {
            prepare(piece);
        }
    }

    std::size_t count() const { return m_pieces.size(); }
    std::size_t length(std::size_t piece) const { return m_pieces[piece].length; }

    // The leftmost place from `from` on where a piece matches, or kNotFound. Successive calls
    // that start where the last match ended look at each text place once for a literal piece
    // (Knuth-Morris-Pratt) and at most piece length times for one holding '_'.
    std::size_t find(std::size_t index, std::u32string_view text, std::size_t from) const {
        const Piece& piece = m_pieces[index];
        const char32_t* p = m_units.data() + piece.begin;
        const std::size_t m = piece.length;
        if (from > text.size() || text.size() - from < m) {
            return kNotFound;
        }
        if (piece.hasAnyOne) {
            for (std::size_t pos = from; pos + m <= text.size(); ++pos) {
                std::size_t i = 0;
                while (i < m && (p[i] == kAnyOne || p[i] == text[pos + i])) {
                    ++i;
                }
                if (i == m) {
                    return pos;
                }
            }
            return kNotFound;
        }
        const std::size_t* fail = m_failure.data() + piece.begin;
        std::size_t k = 0;
        for (std::size_t pos = from; pos < text.size(); ++pos) {
            while (k > 0 && p[k] != text[pos]) {
                k = fail[k - 1];
            }
            if (p[k] == text[pos] && ++k == m) {
                return pos + 1 - m;
            }
        }
        return kNotFound;
    }

private:
    struct Piece {
        std::size_t begin = 0;
        std::size_t length = 0;
        bool hasAnyOne = false;
    };

    void prepare(const Piece& piece) {
        if (!piece.hasAnyOne) {
            detail::failureLinks(m_units.data() + piece.begin, piece.length,
                                 m_failure.data() + piece.begin);
        }
    }

    std::u32string m_units;
    std::vector<std::size_t> m_failure;
    std::vector<Piece> m_pieces;
};

// The grapheme boundary at or before `unit`, and the one at or after it.
std::size_t boundaryBefore(const std::vector<std::size_t>& bounds, std::size_t unit) {
    return *std::prev(std::upper_bound(bounds.begin(), bounds.end(), unit));
}

std::size_t boundaryAfter(const std::vector<std::size_t>& bounds, std::size_t unit) {
    const auto it = std::lower_bound(bounds.begin(), bounds.end(), unit);
    return it == bounds.end() ? bounds.back() : *it;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           c == u'\u00A0' || c == u'\u2028' || c == u'\u2029';
}

bool isBoundary(const std::vector<std::size_t>& bounds, std::size_t at) {
    return std::binary_search(bounds.begin(), bounds.end(), at);
}

// Where a passage planned to start at `at` starts: after the nearest space within `slack`, but
// not after `latest`; else at the cluster boundary before `at`. Inwards first.
std::size_t cutBefore(std::u16string_view text, const std::vector<std::size_t>& bounds,
                      std::size_t at, std::size_t latest, std::size_t slack) {
    const auto startsWord = [&](std::size_t c) {
        return c > 0 && isSpace(text[c - 1]) && isBoundary(bounds, c);
    };
    for (std::size_t d = 0; d <= slack; ++d) {
        if (at + d <= latest && startsWord(at + d)) {
            return at + d;
        }
        if (d <= at && startsWord(at - d)) {
            return at - d;
        }
    }
    return boundaryBefore(bounds, at);
}

// Where a passage planned to end at `at` ends: before the nearest space within `slack`, but
// not before `earliest`; else at the cluster boundary after `at`. Inwards first.
std::size_t cutAfter(std::u16string_view text, const std::vector<std::size_t>& bounds,
                     std::size_t at, std::size_t earliest, std::size_t slack) {
    const auto endsWord = [&](std::size_t c) {
        return c < text.size() && isSpace(text[c]) && isBoundary(bounds, c);
    };
    for (std::size_t d = 0; d <= slack; ++d) {
        if (d <= at && at - d >= earliest && endsWord(at - d)) {
            return at - d;
        }
        if (endsWord(at + d)) {
            return at + d;
        }
    }
    return boundaryAfter(bounds, at);
}

} // namespace

std::vector<MatchRun> matchRuns(std::u16string_view searchText, std::u16string_view text) {
    if (searchText.empty() || text.empty()) {
        return {};
    }
    const Pieces pieces(searchText);
    if (pieces.count() == 0) {
        // Only '%' and what folds to nothing: the whole text matched.
        return {{0, text.size()}};
    }
    const TrackedText tracked = foldTracked(text);
    const std::u32string_view folded = tracked.folded;
    const std::vector<std::size_t> bounds = text::graphemeBoundaries(text);
    std::vector<MatchRun> runs;
    std::size_t pos = 0;
    while (pos < folded.size()) {
        // The leftmost place of the first piece starts the match, the leftmost places of the
        // others after it make it the shortest from there. When a later piece is not found,
        // no later start can find it either.
        const std::size_t start = pieces.find(0, folded, pos);
        if (start == kNotFound) {
            break;
        }
        std::size_t end = start + pieces.length(0);
        for (std::size_t i = 1; i < pieces.count(); ++i) {
            const std::size_t at = pieces.find(i, folded, end);
            if (at == kNotFound) {
                return runs;
            }
            end = at + pieces.length(i);
        }
        const std::size_t begin = boundaryBefore(bounds, tracked.units[start].first);
        const std::size_t last = boundaryAfter(bounds, tracked.units[end - 1].second);
        runs.push_back({begin, last - begin});
        // The next match starts after the clusters this one covers.
        pos = end;
        while (pos < folded.size() && tracked.units[pos].first < last) {
            ++pos;
        }
    }
    return runs;
}

Passage passageAround(std::u16string_view text, MatchRun run, std::size_t length) {
    const std::size_t runBegin = std::min(run.begin, text.size());
    const std::size_t runEnd = runBegin + std::min(run.length, text.size() - runBegin);
    if (text.size() <= length) {
        return {std::u16string(text), {runBegin, runEnd - runBegin}};
    }
    const std::vector<std::size_t> bounds = text::graphemeBoundaries(text);
    // The room left beside the run, half before and half after it; what one side cannot use
    // goes to the other. A run longer than the passage keeps its start.
    std::size_t from = runBegin;
    std::size_t to = runBegin + length;
    const bool runFits = runEnd - runBegin < length;
    if (runFits) {
        const std::size_t room = length - (runEnd - runBegin);
        from = runBegin - std::min(runBegin, room / 2);
        to = std::min(text.size(), runEnd + (room - (runBegin - from)));
        from = to - std::min(to, length);
        from = std::min(from, runBegin);
    }
    // Each end is cut at the nearest space within a tenth of the passage, else between two
    // clusters, and never inside the run.
    const std::size_t slack = length / 10;
    if (from > 0) {
        from = cutBefore(text, bounds, from, runBegin, runFits ? slack : 0);
        while (from < runBegin && isSpace(text[from])) {
            ++from;
        }
    }
    if (to < text.size()) {
        // A run longer than the passage is cut too, at a space inside it where there is one.
        const std::size_t earliest = runFits ? std::max(runEnd, from) : from + 1;
        to = cutAfter(text, bounds, to, earliest, slack);
        while (to > earliest && isSpace(text[to - 1])) {
            --to;
        }
    }
    Passage passage;
    const std::u16string_view ellipsis = u"\u2026";
    if (from > 0) {
        passage.text += ellipsis;
    }
    passage.text += text.substr(from, to - from);
    if (to < text.size()) {
        passage.text += ellipsis;
    }
    const std::size_t shift = from > 0 ? ellipsis.size() : 0;
    passage.run = {runBegin - from + shift, std::min(runEnd, to) - std::min(runBegin, to)};
    return passage;
}

} // namespace search
