#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The cores this process may run on: fewer than the machine has under a CPU affinity mask or
// a container's CPU set, which std::thread::hardware_concurrency() does not see.
unsigned usableCores();

// How many workers runBlocks uses for blockCount blocks: one a core this process may use,
// leaving spareCores of them to other work of the process (yet at least one worker), at most
// eight, and none more than the blocks give work for.
unsigned workerCount(std::size_t blockCount, unsigned spareCores = 0);

class BlockRun;
class BlockRunHelp;

// Calls work(block, worker) once for every block below blockCount, each of the workers
// (numbered below workers, the calling thread being worker 0; workerCount gives how many)
// taking the next block when it is done with one, and returns when every call has returned.
// work must not throw. Where the system gives fewer threads, those it gives do all the work.
// With help, threads that call help->help() meanwhile take blocks too, all as worker number
// workers (so several helpers must not be given a worker's own state).
void runBlocks(std::size_t blockCount, unsigned workers,
               const std::function<void(std::size_t, unsigned)>& work,
               BlockRunHelp* help = nullptr);

// Lets a thread that would otherwise wait for a fill running on another thread take part in it:
// on a machine of few cores the waiting thread's core is then not left idle.
class BlockRunHelp {
public:
    BlockRunHelp();
    ~BlockRunHelp();
    BlockRunHelp(const BlockRunHelp&) = delete;
    BlockRunHelp& operator=(const BlockRunHelp&) = delete;

    // Takes blocks of the run begun with this help, if one is on, and returns once none is left
    // to take; at once when no run is on.
    void help() noexcept;

private:
    friend void runBlocks(std::size_t, unsigned, const std::function<void(std::size_t, unsigned)>&,
                          BlockRunHelp*);
    std::mutex m_mutex;
    std::shared_ptr<BlockRun> m_run;
    unsigned m_helper = 0; // the worker number helpers take
};

} // namespace platform
