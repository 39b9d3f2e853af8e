#include "textindex/TextQuery.h"

#include "textindex/IndexFormat.h"

#include "text/Utf16.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace textindex {

namespace {

// Past this many, more phrases add little to what the candidates' comparison does anyway.
constexpr std::size_t kMaxPhrases = 8;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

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

    struct Run {
        std::string folded;
        std::size_t length = 0;
    };
    std::vector<Run> runs;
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
        Run run;
        run.length = format::foldedForm(text.substr(start, i - start), run.folded);
        literalLeft = literalLeft || run.length > 0;
        if (run.length >= 3) {
            runs.push_back(std::move(run));
        }
        start = i + 1;
    }
    query.matchesAll = !anyOne && !literalLeft;
    if (runs.empty()) {
        return query;
    }
    // The longest runs find the fewest candidates.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const Run& a, const Run& b) { return a.length > b.length; });
    if (runs.size() > kMaxPhrases) {
        runs.resize(kMaxPhrases);
    }
    for (const Run& run : runs) {
        if (!query.phrases.empty()) {
            query.phrases += " AND ";
        }
        query.phrases.push_back('"');
        for (char c : run.folded) {
            query.phrases.push_back(c);
            if (c == '"') {
                query.phrases.push_back('"');
            }
        }
        query.phrases.push_back('"');
    }
    // U+FFFD in the index also stands for U+0000, which the folded search text cannot hold.
    query.exact = !wildcards && runs.front().folded.find(kReplacementUtf8) == std::string::npos;
    return query;
}

} // namespace textindex
