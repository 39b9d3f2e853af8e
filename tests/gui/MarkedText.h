#pragma once

#include "app/ArticleListModel.h"

#include <QString>

namespace guitest {

// A line's text with the runs a search matched between ⟦ and ⟧, as tests write what they expect.
inline QString markedText(const QString& text, const app::MatchRuns& runs) {
    QString out;
    qsizetype at = 0;
    for (const search::MatchRun& run : runs) {
        const qsizetype begin = std::min(static_cast<qsizetype>(run.begin), text.size());
        const qsizetype end = std::min(begin + static_cast<qsizetype>(run.length), text.size());
        out += text.mid(at, std::max<qsizetype>(0, begin - at));
        out += u'⟦' + text.mid(begin, end - begin) + u'⟧';
        at = std::max(at, end);
    }
    return out + text.mid(at);
}

// The text and runs of a marked text.
struct MarkedLine {
    QString text;
    app::MatchRuns runs;
};

inline MarkedLine unmarked(const QString& marked) {
    MarkedLine line;
    for (const QChar c : marked) {
        if (c == u'⟦') {
            line.runs.push_back({static_cast<std::size_t>(line.text.size()), 0});
        } else if (c == u'⟧' && !line.runs.empty()) {
            line.runs.back().length =
                static_cast<std::size_t>(line.text.size()) - line.runs.back().begin;
        } else {
            line.text += c;
        }
    }
    return line;
}

} // namespace guitest
