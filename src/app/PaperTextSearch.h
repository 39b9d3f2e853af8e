#pragma once

#include "catalogue/Catalogue.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace textindex {
class IndexReader;
} // namespace textindex

namespace app {

// The search in the papers' text, through the program folder's text index when it has one. An
// index that cannot be read (damaged, of another program or format) never stops the window: it
// is reported once, and from then on the window searches without it.
//
// search() runs on a thread of its own (PaperTextWorker) while the window asks for passages:
// the index is used by one of them at a time, and a passage asked for while a search holds the
// index is none, so that the window never waits for a search.
class PaperTextSearch {
public:
    // programFolder ends in a path separator. Opens the folder's index if there is one.
    explicit PaperTextSearch(const QString& programFolder);
    ~PaperTextSearch();
    PaperTextSearch(const PaperTextSearch&) = delete;
    PaperTextSearch& operator=(const PaperTextSearch&) = delete;

    // Whether the papers' text can be searched.
    bool available() const { return m_available; }
    // The report of an index that could not be read, once: empty after the first call.
    QString takeProblem();
    bool hasProblem() const;

    // The papers whose text matches "%" + text + "%", in ascending id order. Nothing when the
    // index is not available or fails now; it is then closed, with the problem to report. A
    // search asked to stop may end early with nothing, and the index stays open.
    std::optional<std::vector<catalogue::PaperTextMatch>> search(std::u16string_view text,
                                                                 std::stop_token stop = {});

    // The passage around the first match of `text` in the paper's text, as rich text with the
    // match marked, for the entry's tooltip; empty when the paper's text holds none, a search
    // holds the index, or the index fails (which is then reported as for search).
    QString passage(std::int32_t id, std::u16string_view text);

    // Called by every search of the index before it begins, on the searching thread, with its
    // text and stop token; tests hold a search there. Set while no search runs.
    using SearchProbe = std::function<void(std::u16string_view text, std::stop_token stop)>;
    static void setSearchProbe(SearchProbe probe);

private:
    // Closes the index, with its problem to report (of another format version: to be written
    // again); m_readerLock is held.
    void fail(bool otherVersion = false);

    // Held by whoever uses m_reader.
    std::mutex m_readerLock;
    std::unique_ptr<textindex::IndexReader> m_reader;
    std::atomic<bool> m_available = false;
    mutable std::mutex m_problemLock;
    QString m_problem;
};

// The passage as rich text: right to left when its first strong character is, the match in a
// marked span; control characters show as spaces.
QString passageHtml(std::u16string_view passage, std::size_t matchBegin, std::size_t matchLength);

} // namespace app
