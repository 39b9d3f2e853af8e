#include "platform/BlockRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace platform {

namespace {

constexpr unsigned kMaxWorkers = 8;
// Starting a thread costs about as much as reading a block: a worker is started only for a
// few blocks' work.
constexpr std::size_t kBlocksPerWorker = 3;

} // namespace

unsigned usableCores() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned workerCount(std::size_t blockCount, unsigned spareCores) {
    const unsigned cores = usableCores();
    const unsigned free = cores > spareCores ? cores - spareCores : 1;
    return static_cast<unsigned>(std::min<std::size_t>(
        {free, kMaxWorkers, std::max<std::size_t>(blockCount / kBlocksPerWorker, 1)}));
}

// The blocks of one runBlocks: whoever takes part takes the next block, and the run is over
// when every block taken is done. Shared with the helpers, which may still hold it (and find no
// block left) after runBlocks has returned; work is called only for a block taken, so never then.
class BlockRun {
public:
    BlockRun(std::size_t count, const std::function<void(std::size_t, unsigned)>& work)
        : m_count(count), m_work(&work) {}

    void take(unsigned worker) {
        for (std::size_t block = m_next++; block < m_count; block = m_next++) {
            (*m_work)(block, worker);
            if (m_done.fetch_add(1) + 1 == m_count) {
                const std::lock_guard lock(m_mutex);
                m_allDone.notify_all();
            }
        }
    }

    void wait() {
        std::unique_lock lock(m_mutex);
        m_allDone.wait(lock, [this] { return m_done.load() == m_count; });
    }

private:
    const std::size_t m_count;
    const std::function<void(std::size_t, unsigned)>* m_work;
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_done{0};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
};

BlockRunHelp::BlockRunHelp() = default;
BlockRunHelp::~BlockRunHelp() = default;

void BlockRunHelp::help() noexcept {
    std::shared_ptr<BlockRun> run;
    unsigned worker = 0;
    try {
        const std::lock_guard lock(m_mutex);
        run = m_run;
        worker = m_helper;
    } catch (const std::system_error&) {
        return; // the fill runs on without this thread
    }
    if (run) {
        run->take(worker);
    }
}

void runBlocks(std::size_t blockCount, unsigned workers,
               const std::function<void(std::size_t, unsigned)>& work, BlockRunHelp* help) {
    workers = std::max(workers, 1u);
    const auto run = std::make_shared<BlockRun>(blockCount, work);
    if (help != nullptr) {
        const std::lock_guard lock(help->m_mutex);
        help->m_run = run;
        help->m_helper = workers;
    }
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (unsigned w = 1; w < workers; ++w) {
        try {
            threads.emplace_back([&run, w] { run->take(w); });
        } catch (const std::system_error&) {
            break;
        }
    }
    run->take(0);
    for (auto& thread : threads) {
        thread.join();
    }
    if (help != nullptr) {
        const std::lock_guard lock(help->m_mutex);
        help->m_run.reset();
    }
    run->wait(); // blocks a helper took
}

} // namespace platform
