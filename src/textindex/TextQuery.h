#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textindex {

// How the index answers a search text: the literal runs whose grams find the candidates and
// whether they need a closer look. A literal search text (no '%' or '_') is one run, whose
// matches are exactly the substring matches of the folded texts. With wildcards, each literal
// run must be in a match, and each candidate is compared with the whole pattern. Without any
// literal run, every text is compared.
struct TextQuery {
    // "%" + the search text + "%", lone surrogates made U+FFFD as in the stored texts.
    std::u16string pattern;
    // The folded literal runs (none empty), the longest first.
    std::vector<std::u32string> runs;
    // The runs' matches are the answer as they are.
    bool exact = false;
    // The pattern matches any text, an empty one too.
    bool matchesAll = false;

    // The pattern between its '%': folded literal pieces at their places in it, '_' between
    // them. A text matches when its folded form holds each segment in turn, none overlapping the
    // one before (the earliest place of each, after the one before, will do).
    struct Segment {
        struct Piece {
            std::u32string text;
            std::size_t offset = 0;
        };
        std::vector<Piece> pieces;
        std::size_t length = 0; // in code points, '_' one each
    };
    std::vector<Segment> segments; // none empty
    // The segments can be placed by the trigrams' places alone: each holds a piece (a piece of
    // three code points or more by its own trigrams, a shorter one by those that start with it;
    // a '_' by where the pieces stand and the text's length).
    bool placeable = false;
};

TextQuery makeTextQuery(std::u16string_view searchText);

} // namespace textindex
