#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cataloguetool {

// The results of jobs done on several threads ahead of the one thread that takes them in order
// (0, 1, 2, ...), bounded in number and in bytes whatever the number of threads: a job is
// given out only while the jobs given out and not yet taken fit in the slots, and while the
// bytes of the results waiting and of the jobs in progress (reckoned at the mean of the results
// so far) stay within the byte bound. When every job given out was taken the next one is given
// out whatever its expected bytes, so that a result larger than the bound still goes through,
// alone.
template <class Result> class ReadAhead {
public:
    ReadAhead(std::size_t jobs, std::size_t slots, std::size_t byteBound)
        : m_jobs(jobs), m_byteBound(byteBound), m_slots(std::max<std::size_t>(slots, 1)) {}
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next job, once there is room for it; nullopt once every job was given out or after
    // close().
    std::optional<std::size_t> claim() {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_closed || m_next >= m_jobs || hasRoom(); });
        if (m_closed || m_next >= m_jobs) {
            return std::nullopt;
        }
        ++m_inProgress;
        return m_next++;
    }

    // The result of job i, given out by claim(), which holds bytes.
    void put(std::size_t i, Result result, std::size_t bytes) {
        {
            const std::lock_guard lock(m_mutex);
            m_slots[i % m_slots.size()] = Slot{std::move(result), bytes};
            --m_inProgress;
            m_waitingBytes += bytes;
            m_doneBytes += bytes;
            ++m_done;
        }
        m_ready.notify_all();
        // The result's own bytes replace its reckoning, which may leave room.
        m_room.notify_all();
    }

    // The result of job i, the jobs taken in order from 0: waits for it, and gives nullopt once
    // stopped(), asked every 100 ms while it waits, is true.
    template <class Stopped> std::optional<Result> take(std::size_t i, Stopped stopped) {
        std::unique_lock lock(m_mutex);
        std::optional<Slot>& slot = m_slots[i % m_slots.size()];
        while (!slot.has_value()) {
            if (stopped()) {
                return std::nullopt;
            }
            m_ready.wait_for(lock, std::chrono::milliseconds(100));
        }
        Result result = std::move(slot->result);
        m_waitingBytes -= slot->bytes;
        slot.reset();
        m_taken = i + 1;
        lock.unlock();
        m_room.notify_all();
        return result;
    }

    // Makes claim() give nullopt from now on, on every thread.
    void close() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_room.notify_all();
    }

private:
    struct Slot {
        Result result;
        std::size_t bytes = 0;
    };

    bool hasRoom() const {
        if (m_next >= m_taken + m_slots.size()) {
            return false;
        }
        if (m_next == m_taken) {
            return true;
        }
        const std::size_t mean = m_done == 0 ? 0 : m_doneBytes / m_done;
        return m_waitingBytes + (m_inProgress + 1) * mean <= m_byteBound;
    }

    const std::size_t m_jobs;
    const std::size_t m_byteBound;
    // Job i's result, in slot i % size: a job is given out only once the one before it in its
    // slot was taken.
    std::vector<std::optional<Slot>> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    std::size_t m_inProgress = 0;
    std::size_t m_waitingBytes = 0;
    std::size_t m_doneBytes = 0;
    std::size_t m_done = 0;
    bool m_closed = false;
};

} // namespace cataloguetool
