#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// A run of a text that a search matched, in UTF-16 code units of the text as stored.
struct MatchRun {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool operator==(const MatchRun&) const = default;
};

// Where a search text matches inside a text, as a search for "%" + searchText + "%" compares
// them (LikePattern.h): every match from left to right, each the shortest that starts at the
// leftmost place left, none overlapping. '%' and '_' in the search text cover what they
// matched; a run covers whole grapheme clusters. An empty search text matches nowhere. A '%' at
// either end of the search text adds nothing to the '%' around it, so it covers nothing; a
// search text of only '%' (or of what folds to nothing) matches the whole text.
std::vector<MatchRun> matchRuns(std::u16string_view searchText, std::u16string_view text);

// A passage of about `length` characters of text around a run (a paper's text, for a tooltip),
// cut between grapheme clusters and, where one is near, at a space; "…" stands for what is left
// out at either end. `run` is moved to where the match lies in the passage.
struct Passage {
    std::u16string text;
    MatchRun run;
};
Passage passageAround(std::u16string_view text, MatchRun run, std::size_t length = 200);

} // namespace search
