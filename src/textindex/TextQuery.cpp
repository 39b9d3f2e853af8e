#include "textindex/TextQuery.h"

#include "textindex/IndexFormat.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace textindex {

namespace {

// Past this many, more runs add little to what the candidates' comparison does anyway.
constexpr std::size_t kMaxRuns = 8;

bool isWildcard(char16_t c) {
    return c == u'%' || c == u'_';
}

} // namespace

TextQuery makeTextQuery(std::u16string_view searchText) {
    TextQuery query;
    query.pattern.reserve(searchText.size() + 2);
    query.pattern.push_back(u'%');
    query.pattern += format::withoutLoneSurrogates(searchText);
    query.pattern.push_back(u'%');
    const std::u16string_view text =
        std::u16string_view(query.pattern).substr(1, query.pattern.size() - 2);

    std::vector<std::u32string> runs;
    std::vector<TextQuery::Segment> segments(1);
    bool anyOne = false;
    bool wildcards = false;
    bool literalLeft = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isWildcard(text[i])) {
            continue;
        }
        if (i < text.size()) {
            wildcards = true;
            anyOne = anyOne || text[i] == u'_';
        }
        std::u32string run = format::foldedForm(text.substr(start, i - start));
        literalLeft = literalLeft || !run.empty();
        TextQuery::Segment& segment = segments.back();
        if (!run.empty()) {
            segment.pieces.push_back({run, segment.length});
            segment.length += run.size();
            runs.push_back(std::move(run));
        }
        if (i < text.size() && text[i] == u'_') {
            ++segment.length;
        } else if (i < text.size()) {
            segments.emplace_back();
        }
        start = i + 1;
    }
    query.placeable = true;
    for (TextQuery::Segment& segment : segments) {
        if (segment.length == 0) {
            continue;
        }
        query.placeable = query.placeable && !segment.pieces.empty();
        query.segments.push_back(std::move(segment));
    }
    query.placeable = query.placeable && !query.segments.empty();
    query.matchesAll = !anyOne && !literalLeft;
    // The longest runs find the fewest candidates.
    std::stable_sort(
        runs.begin(), runs.end(),
        [](const std::u32string& a, const std::u32string& b) { return a.size() > b.size(); });
    if (runs.size() > kMaxRuns) {
        runs.resize(kMaxRuns);
    }
    query.exact = !wildcards && !runs.empty();
    query.runs = std::move(runs);
    return query;
}

} // namespace textindex
