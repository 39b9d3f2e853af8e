#include "app/PaperTextWorker.h"

#include "app/PaperTextSearch.h"

#include <QMetaObject>

#include <system_error>
#include <utility>

namespace app {

PaperTextWorker::PaperTextWorker(PaperTextSearch& search, QObject* parent)
    : QObject(parent), m_search(search) {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: start() searches on the window's thread, as it did before.
    }
}

PaperTextWorker::~PaperTextWorker() {
    {
        const std::lock_guard lock(m_lock);
        m_pending.reset();
        m_running.request_stop();
        m_quit = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PaperTextWorker::start(std::u16string text) {
    const std::uint64_t generation = ++m_generation;
    m_busy = true;
    m_matches.reset();
    if (!m_thread.joinable()) {
        post(generation, m_search.search(text));
        return;
    }
    {
        const std::lock_guard lock(m_lock);
        m_running.request_stop();
        m_pending = Request{generation, std::move(text)};
    }
    m_wake.notify_one();
}

void PaperTextWorker::cancel() {
    ++m_generation;
    m_busy = false;
    const std::lock_guard lock(m_lock);
    m_pending.reset();
    m_running.request_stop();
}

void PaperTextWorker::run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_pending.has_value(); });
        if (m_quit) {
            return;
        }
        Request request = std::move(*m_pending);
        m_pending.reset();
        m_running = std::stop_source();
        const std::stop_token stop = m_running.get_token();
        lock.unlock();
        post(request.generation, m_search.search(request.text, stop));
        lock.lock();
    }
}

void PaperTextWorker::post(std::uint64_t generation, Matches matches) {
    // Queued, also from the window's thread, so that a result always comes after start()
    // returned; dropped by Qt when the worker is gone (which waits for its thread first).
    QMetaObject::invokeMethod(
        this,
        [this, generation, matches = std::move(matches)]() mutable {
            deliver(generation, std::move(matches));
        },
        Qt::QueuedConnection);
}

void PaperTextWorker::deliver(std::uint64_t generation, Matches matches) {
    if (generation != m_generation) {
        if (!matches && m_search.hasProblem()) {
            Q_EMIT supersededFailed();
        }
        return;
    }
    m_busy = false;
    m_matches = std::move(matches);
    Q_EMIT finished();
}

} // namespace app
