#include "catalogue/BlockRunner.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace catalogue {

namespace {

constexpr unsigned kMaxWorkers = 8;
// Starting a thread costs about as much as reading a block: a worker is started only for a
// few blocks' work.
constexpr std::size_t kBlocksPerWorker = 3;

// The cores this process may run on: fewer than the machine has under a CPU affinity mask or
// a container's CPU set, which hardware_concurrency() does not see.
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

} // namespace

unsigned workerCount(std::size_t blockCount, unsigned spareCores) {
    const unsigned cores = usableCores();
    const unsigned free = cores > spareCores ? cores - spareCores : 1;
    return static_cast<unsigned>(std::min<std::size_t>(
        {free, kMaxWorkers, std::max<std::size_t>(blockCount / kBlocksPerWorker, 1)}));
}

void runBlocks(std::size_t blockCount, unsigned workers,
               const std::function<void(std::size_t, unsigned)>& work) {
    std::atomic<std::size_t> next{0};
    const auto worker = [&](unsigned index) {
        for (std::size_t block = next++; block < blockCount; block = next++) {
            work(block, index);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers > 0 ? workers - 1 : 0);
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
