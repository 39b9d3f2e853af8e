#pragma once

#include <string>
#include <string_view>

namespace textindex {

// How the index answers a search text: the FTS5 query that finds the candidates and whether
// they need a closer look. A literal search text (no '%' or '_') of three characters or more
// is one phrase, whose matches are exactly the substring matches of the folded texts, since
// its trigrams must lie at consecutive places. With wildcards, each literal run of three
// characters or more is a phrase that a match must hold, and each candidate is compared with
// the whole pattern. Without any such run, every text is compared.
struct TextQuery {
    // "%" + the search text + "%", lone surrogates made U+FFFD as in the stored texts.
    std::u16string pattern;
    // The FTS5 query of quoted phrases; empty when there is no run long enough.
    std::string phrases;
    // The phrases' matches are the answer as they are.
    bool exact = false;
    // The pattern matches any text, an empty one too.
    bool matchesAll = false;
};

TextQuery makeTextQuery(std::u16string_view searchText);

} // namespace textindex
