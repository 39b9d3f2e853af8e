#include "catalogue/BlockRunner.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace catalogue {

namespace {

constexpr unsigned kMaxWorkers = 8;
// Starting a thread costs about as much as reading a block: a worker is started only for a
// few blocks' work.
constexpr std::size_t kBlocksPerWorker = 3;

} // namespace

unsigned workerCount(std::size_t blockCount) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(
        {cores, kMaxWorkers, std::max<std::size_t>(blockCount / kBlocksPerWorker, 1)}));
}

void runBlocks(std::size_t blockCount, const std::function<void(std::size_t, unsigned)>& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&](unsigned index) {
        for (std::size_t block = next++; block < blockCount; block = next++) {
            work(block, index);
        }
    };
    const unsigned workers = workerCount(blockCount);
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (unsigned w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(worker, w);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker(0);
    for (auto& thread : threads) {
        thread.join();
    }
}

} // namespace catalogue
