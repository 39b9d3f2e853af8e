#include "text/Graphemes.h"

#include "text/Utf16.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace text {

namespace {

// The values of the grapheme cluster break property, and the emoji property that rule GB11
// needs, as the Unicode Character Database names them.
enum class GraphemeBreak : std::uint8_t {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    Regional_Indicator,
    Prepend,
    SpacingMark,
    L,
    V,
    T,
    LV,
    LVT,
    Extended_Pictographic,
};

struct BreakRange {
    char32_t first;
    char32_t last;
    GraphemeBreak property;
};

constexpr BreakRange kRanges[] = {
#include "text/GraphemeBreakTable.inc"
};

// The ranges of one kind, sorted for lookup: the break property proper, or the pictographs.
std::vector<BreakRange> sortedRanges(bool pictographic) {
    std::vector<BreakRange> ranges;
    std::copy_if(std::begin(kRanges), std::end(kRanges), std::back_inserter(ranges),
                 [&](const BreakRange& r) {
                     return (r.property == GraphemeBreak::Extended_Pictographic) == pictographic;
                 });
    std::sort(ranges.begin(), ranges.end(),
              [](const BreakRange& a, const BreakRange& b) { return a.first < b.first; });
    return ranges;
}

const BreakRange* find(const std::vector<BreakRange>& ranges, char32_t c) {
    const auto it =
        std::upper_bound(ranges.begin(), ranges.end(), c,
                         [](char32_t value, const BreakRange& r) { return value < r.first; });
    if (it == ranges.begin() || std::prev(it)->last < c) {
        return nullptr;
    }
    return &*std::prev(it);
}

GraphemeBreak propertyOf(char32_t c) {
    static const std::vector<BreakRange> ranges = sortedRanges(false);
    const BreakRange* range = find(ranges, c);
    return range != nullptr ? range->property : GraphemeBreak::Other;
}

bool isPictographic(char32_t c) {
    static const std::vector<BreakRange> ranges = sortedRanges(true);
    return find(ranges, c) != nullptr;
}

bool isControl(GraphemeBreak p) {
    return p == GraphemeBreak::Control || p == GraphemeBreak::CR || p == GraphemeBreak::LF;
}

// What the rules remember of the text before a possible boundary.
struct Context {
    GraphemeBreak previous = GraphemeBreak::Other;
    std::size_t regionalIndicators = 0; // in a row, ending with the previous character
    bool pictographThenExtends = false; // ExtPict Extend* ends at the previous character
    bool pictographThenZwj = false;     // ExtPict Extend* ZWJ ends at the previous character
};

// Whether the rules of text segmentation (GB3 to GB999) put a boundary before a character
// with property `next` (a pictograph when `pictograph`).
bool breaksBefore(const Context& context, GraphemeBreak next, bool pictograph) {
    using G = GraphemeBreak;
    const G prev = context.previous;
    if (prev == G::CR && next == G::LF) {
        return false; // GB3
    }
    if (isControl(prev) || isControl(next)) {
        return true; // GB4, GB5
    }
    if (prev == G::L && (next == G::L || next == G::V || next == G::LV || next == G::LVT)) {
        return false; // GB6
    }
    if ((prev == G::LV || prev == G::V) && (next == G::V || next == G::T)) {
        return false; // GB7
    }
    if ((prev == G::LVT || prev == G::T) && next == G::T) {
        return false; // GB8
    }
    if (next == G::Extend || next == G::ZWJ || next == G::SpacingMark || prev == G::Prepend) {
        return false; // GB9, GB9a, GB9b
    }
    if (context.pictographThenZwj && pictograph) {
        return false; // GB11
    }
    if (prev == G::Regional_Indicator && next == G::Regional_Indicator) {
        return context.regionalIndicators % 2 == 0; // GB12, GB13: flags pair up
    }
    return true; // GB999
}

} // namespace

std::vector<std::size_t> graphemeBoundaries(std::u16string_view text) {
    std::vector<std::size_t> boundaries{0};
    Context context;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = text[i];
        std::size_t units = 1;
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = combineSurrogates(c, text[i + 1]);
            units = 2;
        }
        const GraphemeBreak property = propertyOf(c);
        const bool pictograph = isPictographic(c);
        if (i > 0 && breaksBefore(context, property, pictograph)) {
            boundaries.push_back(i);
        }
        const bool extendsPictograph = context.pictographThenExtends;
        context.pictographThenZwj = extendsPictograph && property == GraphemeBreak::ZWJ;
        context.pictographThenExtends =
            pictograph || (extendsPictograph && property == GraphemeBreak::Extend);
        context.regionalIndicators =
            property == GraphemeBreak::Regional_Indicator ? context.regionalIndicators + 1 : 0;
        context.previous = property;
        i += units;
    }
    if (!text.empty()) {
        boundaries.push_back(text.size());
    }
    return boundaries;
}

} // namespace text
