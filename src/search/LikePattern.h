#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// A LIKE pattern under the catalogue's comparison rules: '%' matches any run of characters,
// '_' any one character, every other character stands for itself; both the pattern and the
// text are folded (see Fold.h) before they are compared, and a character is a code point of
// the folded text. Compile once, match many texts: compiling the usual "%literal%" form builds
// a 64 KiB table; matching costs time linear in the text for patterns without '_', and at most
// text length times pattern length otherwise.
//
// matches() reuses a buffer held by the pattern, so one LikePattern is not to be used from
// several threads at once.
class LikePattern {
public:
    explicit LikePattern(std::u16string_view pattern);

    bool matches(std::u16string_view text) const;

private:
    // The pattern between runs of '%': a run of m_units.
    struct Segment {
        std::size_t begin = 0;
        std::size_t length = 0;
        bool hasAnyOne = false;
        // Into m_shifts: 256 Horspool shifts, by the low byte of a text character.
        std::size_t shifts = 0;
    };

    void prepareSearch(Segment& segment);
    void prepareContaining();
    bool matchesFolded(std::u16string_view text) const;
    bool matchesContaining(std::u16string_view text) const;
    bool continuesAt(const char32_t* head, std::size_t headLength, const char16_t* next,
                     const char16_t* end, std::size_t& looked) const;
    bool precedesAt(const char32_t* head, std::size_t headLength, const char16_t* begin,
                    const char16_t* at, std::size_t& looked) const;
    std::size_t matchedLength(const Segment& segment, const char32_t* text) const;
    bool matchesAt(const Segment& segment, const char32_t* text) const {
        return matchedLength(segment, text) == segment.length;
    }
    std::size_t find(const Segment& segment, std::u32string_view text, std::size_t from,
                     std::size_t& budget) const;
    std::size_t findLinear(const Segment& segment, std::u32string_view text,
                           std::size_t from) const;

    // Folded pattern characters, '_' as kAnyOne.
    std::u32string m_units;
    // Knuth-Morris-Pratt failure links, parallel to m_units, for segments without '_'.
    std::vector<std::size_t> m_failure;
    std::vector<std::uint8_t> m_shifts;
    // Without '%', the one segment must cover the whole text; with '%', the first segment is
    // anchored at the start, the last at the end (either may be empty), and the others are
    // found in order in between.
    std::vector<Segment> m_segments;
    bool m_hasAnyRun = false;
    // For patterns that only ask for a literal somewhere ("%literal%"): its segment, the place
    // of its rarest character (the anchor), and a mark for each UTF-16 code unit that may fold
    // to a run holding the anchor. Only there can a match be, so the text is folded only around
    // those units, forwards and backwards from them.
    std::size_t m_containing = 0;
    std::size_t m_anchor = 0;
    std::vector<std::uint8_t> m_startUnits;
    // The units below 0xD800 that may start a match, and those that may follow such a start,
    // as a few runs of units each (most are lone units), spread over eight lanes for the scan,
    // which tests eight pairs of units at once against them (units from 0xD800 up count as
    // both: surrogates, presentation forms and the other rare ones) and reads m_startUnits only
    // where a pair may start a match, unless the runs are too many.
    std::vector<std::array<std::uint16_t, 8>> m_runLanes;
    std::size_t m_startRuns = 0;
    std::size_t m_followRuns = 0;
    bool m_runsFit = false;
    mutable std::u32string m_text;
};

} // namespace search
