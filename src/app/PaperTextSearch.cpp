#include "app/PaperTextSearch.h"

#include "app/DesktopOpen.h"
#include "app/QtText.h"
#include "search/MatchRuns.h"
#include "style/Palette.h"
#include "textindex/TextIndex.h"

#include <QColor>

#include <filesystem>
#include <system_error>

namespace app {

namespace {

// What is drawn of a passage: control characters (and the line and paragraph separators) as a
// space each, as the entry lines draw them, then escaped for rich text.
QString shownHtml(std::u16string_view text) {
    QString shown = toQString(text);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return shown.toHtmlEscaped();
}

// An index that cannot be read; %1 is its file's name, kept left to right in the sentence.
// Kept from clang-format, which splits Persian literals anew at every run.
// clang-format off
const QString kIndexProblem = QStringLiteral(
    "فهرست متن مقاله‌ها (\u2066%1\u2069) خوانده نشد: آسیب دیده است یا از این برنامه نیست. "
    "جستجو در متن مقاله‌ها کنار گذاشته شد.");
// An index that an older (or newer) tool wrote: the organiser writes it again.
const QString kIndexOtherVersion = QStringLiteral(
    "فهرست متن مقاله‌ها (\u2066%1\u2069) با قالب دیگری نوشته شده است و باید با "
    "\u2066paperdesk-catalogue index\u2069 دوباره ساخته شود. "
    "جستجو در متن مقاله‌ها کنار گذاشته شد.");
// clang-format on

PaperTextSearch::SearchProbe& searchProbe() {
    static PaperTextSearch::SearchProbe probe;
    return probe;
}

} // namespace

QString passageHtml(std::u16string_view passage, std::size_t matchBegin, std::size_t matchLength) {
    matchBegin = std::min(matchBegin, passage.size());
    matchLength = std::min(matchLength, passage.size() - matchBegin);
    const bool rightToLeft = toQString(passage).isRightToLeft();
    return QStringLiteral(
               "<p dir=\"%1\">%2<span style=\"background-color:%3; color:%4;\">%5</span>%6</p>")
        .arg(rightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"),
             shownHtml(passage.substr(0, matchBegin)),
             QColor::fromRgba(style::palette::matchMark).name(QColor::HexRgb),
             QColor::fromRgba(style::palette::matchMarkText).name(QColor::HexRgb),
             shownHtml(passage.substr(matchBegin, matchLength)),
             shownHtml(passage.substr(matchBegin + matchLength)));
}

PaperTextSearch::PaperTextSearch(const QString& programFolder) {
    const std::filesystem::path path = textindex::indexPath(toFsPath(programFolder));
    std::error_code error;
    // Without an index nothing changes, and nothing is said.
    if (!std::filesystem::exists(path, error)) {
        return;
    }
    const std::lock_guard lock(m_readerLock);
    try {
        m_reader = std::make_unique<textindex::IndexReader>(path);
        m_available = true;
    } catch (const textindex::IndexVersionError&) {
        fail(true);
    } catch (const std::exception&) {
        fail();
    }
}

PaperTextSearch::~PaperTextSearch() = default;

void PaperTextSearch::setSearchProbe(SearchProbe probe) {
    searchProbe() = std::move(probe);
}

QString PaperTextSearch::takeProblem() {
    const std::lock_guard lock(m_problemLock);
    return std::exchange(m_problem, QString());
}

bool PaperTextSearch::hasProblem() const {
    const std::lock_guard lock(m_problemLock);
    return !m_problem.isEmpty();
}

void PaperTextSearch::fail(bool otherVersion) {
    m_reader.reset();
    m_available = false;
    const std::lock_guard lock(m_problemLock);
    m_problem = (otherVersion ? kIndexOtherVersion : kIndexProblem)
                    .arg(QString::fromLatin1(textindex::kFileName));
}

std::optional<std::vector<catalogue::PaperTextMatch>>
PaperTextSearch::search(std::u16string_view text, std::stop_token stop) {
    const std::lock_guard lock(m_readerLock);
    if (!m_reader) {
        return std::nullopt;
    }
    try {
        if (searchProbe()) {
            searchProbe()(text, stop);
        }
        // A stopped search ends early with what it found so far, which answers nothing.
        std::vector<textindex::TextMatch> found = m_reader->search(text, stop);
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        std::vector<catalogue::PaperTextMatch> matches;
        matches.reserve(found.size());
        for (textindex::TextMatch& match : found) {
            matches.push_back({match.id, std::move(match.paperKey)});
        }
        return matches;
    } catch (...) {
        // Nothing may escape: this runs on the worker's own thread. A search that was stopped may
        // end in an error of its own; it says nothing of the index.
        if (!stop.stop_requested()) {
            fail();
        }
        return std::nullopt;
    }
}

QString PaperTextSearch::passage(std::int32_t id, std::u16string_view text) {
    std::optional<std::u16string> paperText;
    {
        const std::unique_lock lock(m_readerLock, std::try_to_lock);
        if (!lock.owns_lock() || !m_reader) {
            return {};
        }
        try {
            paperText = m_reader->paperText(id);
        } catch (const std::exception&) {
            fail();
            return {};
        }
    }
    if (!paperText) {
        return {};
    }
    const std::vector<search::MatchRun> runs = search::matchRuns(text, *paperText);
    if (runs.empty()) {
        return {};
    }
    const search::Passage around = search::passageAround(*paperText, runs.front());
    return passageHtml(around.text, around.run.begin, around.run.length);
}

} // namespace app
