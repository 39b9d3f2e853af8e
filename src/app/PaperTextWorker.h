#pragma once

#include "catalogue/Catalogue.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app {

class PaperTextSearch;

// Searches the papers' text on a thread of its own, so that the window stays responsive however
// long a search takes (a large or hostile index can take minutes). One search runs at a time; a
// new one asks the one under way to stop, and only the result of the search last started is
// reported: a stopped or superseded search's result is dropped, whether or not it stopped early.
//
// The stop tokens are flags to poll: no std::stop_callback is registered on them, since on
// mingw-w64's libstdc++ removing one while another thread runs it can deadlock (its semaphore).
class PaperTextWorker : public QObject {
    Q_OBJECT

public:
    using Matches = std::optional<std::vector<catalogue::PaperTextMatch>>;

    // `search` outlives the worker.
    explicit PaperTextWorker(PaperTextSearch& search, QObject* parent = nullptr);
    // Stops the search under way and waits for its end.
    ~PaperTextWorker() override;
    PaperTextWorker(const PaperTextWorker&) = delete;
    PaperTextWorker& operator=(const PaperTextWorker&) = delete;

    // Starts a search for `text`; the one under way is stopped.
    void start(std::u16string text);
    // Stops the search under way: its result is never reported.
    void cancel();
    // Whether a search was started whose result is still to come.
    bool busy() const { return m_busy; }
    // The result of the search last started, once finished() said it came: the matches, or
    // nothing when the index failed (PaperTextSearch holds the problem).
    Matches takeMatches() { return std::exchange(m_matches, std::nullopt); }

Q_SIGNALS:
    // The search last started is done, on the window's thread.
    void finished();
    // A search that was stopped or superseded failed on the index.
    void supersededFailed();

private:
    struct Request {
        std::uint64_t generation = 0;
        std::u16string text;
    };

    void run();
    // Hands the result of the search of this generation to the window's thread.
    void post(std::uint64_t generation, Matches matches);
    // On the window's thread: the result of the search of this generation.
    void deliver(std::uint64_t generation, Matches matches);

    PaperTextSearch& m_search;
    // The window's thread only.
    std::uint64_t m_generation = 0;
    bool m_busy = false;
    Matches m_matches;
    // Shared with the searching thread.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    std::stop_source m_running;
    bool m_quit = false;
    // Last: started once the rest is made.
    std::thread m_thread;
};

} // namespace app
