#include "platform/BlockRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

// A thread that helps a run takes blocks of it, and the run ends only when every block is done,
// those the helper took included.
TEST(BlockRunner, AHelperTakesPartInARunningFill) {
    constexpr std::size_t kBlocks = 50;
    platform::BlockRunHelp help;
    std::array<std::atomic<int>, kBlocks> done{};
    std::atomic<bool> started{false};
    std::atomic<bool> helped{false};
    const auto work = [&](std::size_t block, unsigned worker) {
        if (block == 0) {
            started = true;
            // The first block lasts until the helper has done one (or, if it never does, a while).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!helped && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
        } else if (worker == 1) {
            helped = true;
        }
        ++done[block];
    };
    auto run = std::async(std::launch::async, [&] {
        platform::runBlocks(kBlocks, 1, work, &help);
        return std::all_of(done.begin(), done.end(), [](const auto& n) { return n == 1; });
    });
    while (!started) {
        std::this_thread::yield();
    }
    help.help();
    EXPECT_TRUE(run.get());
    EXPECT_TRUE(helped);
    help.help(); // no run on: returns at once
}

#ifdef __linux__
// Under an affinity mask (taskset, a container's CPU set) a run starts no more workers than
// the cores it may run on, less the cores left spare.
TEST(BlockRunner, WorkersFollowTheCoresTheProcessMayUse) {
    struct Mask {
        cpu_set_t all;
        ~Mask() { sched_setaffinity(0, sizeof(all), &all); }
    } saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved.all), &saved.all), 0);
    const cpu_set_t& all = saved.all;
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            cores.push_back(cpu);
        }
    }
    struct Case {
        std::size_t cores, blocks;
        unsigned spare, workers;
    };
    for (const Case c : {Case{1, 300, 0, 1}, Case{1, 300, 1, 1}, Case{2, 300, 0, 2},
                         Case{2, 300, 1, 1}, Case{2, 3, 0, 1}}) {
        if (c.cores > cores.size()) {
            continue;
        }
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (std::size_t k = 0; k < c.cores; ++k) {
            CPU_SET(cores[k], &mask);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(mask), &mask), 0);
        EXPECT_EQ(platform::workerCount(c.blocks, c.spare), c.workers)
            << c.cores << " cores, " << c.blocks << " blocks, " << c.spare << " spare";
    }
}
#endif
