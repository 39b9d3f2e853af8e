#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using cataloguetool::ReadAhead;
using namespace std::chrono_literals;

// Gives out jobs on threads of its own: the result of job i is its number as text, of the bytes
// the test gives it.
class Readers {
public:
    Readers(ReadAhead<std::string>& window, std::vector<std::size_t> bytes, int threads)
        : m_window(window), m_bytes(std::move(bytes)) {
        for (int t = 0; t < threads; ++t) {
            m_threads.emplace_back([this] {
                while (const std::optional<std::size_t> i = m_window.claim()) {
                    ++m_claimed;
                    m_window.put(*i, std::to_string(*i), m_bytes[*i]);
                }
            });
        }
    }
    ~Readers() {
        m_window.close();
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    // The jobs given out once no more are, for want of room.
    std::size_t claimedWhenStalled(std::size_t atLeast) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_claimed < atLeast && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(30ms);
        return m_claimed;
    }

private:
    ReadAhead<std::string>& m_window;
    const std::vector<std::size_t> m_bytes;
    std::atomic<std::size_t> m_claimed = 0;
    std::vector<std::thread> m_threads;
};

// A take's stop: a result that never comes fails the test rather than hangs it.
auto givingUpLater() {
    return [deadline = std::chrono::steady_clock::now() + 10s] {
        return std::chrono::steady_clock::now() > deadline;
    };
}

TEST(ReadAhead, GivesOutJobsWithinItsSlotsAndBytesAndOneLargerThanTheBoundAlone) {
    struct Case {
        const char* what;
        std::size_t bytes; // of each result
        std::size_t slots;
        std::size_t bound;
        std::size_t ahead; // jobs given out before the first is taken
    };
    const Case cases[] = {
        {"the bytes bound it", 4, 100, 10, 2},
        {"the slots bound it", 4, 3, 1000, 3},
        {"each result alone is larger than the bound", 100, 100, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t jobs = 6;
        ReadAhead<std::string> window(jobs, c.slots, c.bound);
        Readers readers(window, std::vector<std::size_t>(jobs, c.bytes), 1);
        EXPECT_EQ(readers.claimedWhenStalled(c.ahead), c.ahead);
        // Each one taken makes room for one more, and every job goes through, in order.
        for (std::size_t i = 0; i < jobs; ++i) {
            EXPECT_EQ(window.take(i, givingUpLater()), std::to_string(i));
            if (i + c.ahead < jobs) {
                EXPECT_EQ(readers.claimedWhenStalled(i + 1 + c.ahead), i + 1 + c.ahead);
            }
        }
    }
}

TEST(ReadAhead, TakesEveryResultInOrderFromSeveralThreadsWhateverTheirBytes) {
    // Mostly small results, now and then one far above the bound, and a run of them.
    std::vector<std::size_t> bytes;
    for (std::size_t i = 0; i < 400; ++i) {
        bytes.push_back(i % 37 == 5 || (i >= 200 && i < 205) ? 5000 : 10 + i % 50);
    }
    ReadAhead<std::string> window(bytes.size(), 16, 1000);
    const Readers readers(window, bytes, 6);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(window.take(i, givingUpLater()), std::to_string(i));
    }
}

TEST(ReadAhead, ATakeStopsWaitingWhenAskedAndCloseEndsTheClaims) {
    ReadAhead<std::string> window(10, 4, 1000);
    int asked = 0;
    EXPECT_EQ(window.take(0, [&] { return ++asked == 3; }), std::nullopt);
    EXPECT_EQ(asked, 3);
    // Room for none but the one given out: a second claim waits until close().
    ReadAhead<std::string> full(10, 1, 1000);
    ASSERT_EQ(full.claim(), 0u);
    std::optional<std::size_t> second = 99;
    std::thread claimer([&] { second = full.claim(); });
    std::this_thread::sleep_for(50ms);
    full.close();
    claimer.join();
    EXPECT_EQ(second, std::nullopt);
}

} // namespace
