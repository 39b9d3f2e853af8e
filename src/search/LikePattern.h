#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// A LIKE pattern under the catalogue's comparison rules: '%' matches any run of characters,
// '_' any one character, every other character stands for itself; both the pattern and the
// text are folded (see Fold.h) before they are compared, and a character is a code point of
// the folded text. Compile once, match many texts: matching costs time linear in the text for
// patterns without '_', and at most text length times pattern length otherwise.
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
    };

    bool matchesStreaming(std::u16string_view text) const;
    bool matchesAt(const Segment& segment, std::size_t pos) const;
    std::size_t find(const Segment& segment, std::size_t from, std::size_t limit) const;

    // Folded pattern characters, '_' as kAnyOne.
    std::u32string m_units;
    // Knuth-Morris-Pratt failure links, parallel to m_units, for segments without '_'.
    std::vector<std::size_t> m_failure;
    // Without '%', the one segment must cover the whole text; with '%', the first segment is
    // anchored at the start, the last at the end (either may be empty), and the others are
    // found in order in between.
    std::vector<Segment> m_segments;
    bool m_hasAnyRun = false;
    // Starts and ends with '%' and has no '_': matched while folding, without the buffer.
    bool m_streaming = false;
    mutable std::u32string m_text;
};

} // namespace search
