#pragma once

#include <cstddef>
#include <functional>

namespace catalogue {

// A fill reads its table in blocks of this many data pages, the blocks side by side on several
// cores; a small table is one block, read on the calling thread alone.
inline constexpr std::size_t kBlockPages = 32;

// How many workers runBlocks uses for blockCount blocks: one a core this process may use,
// leaving spareCores of them to other work of the process (yet at least one worker), at most
// eight, and none more than the blocks give work for.
unsigned workerCount(std::size_t blockCount, unsigned spareCores = 0);

// Calls work(block, worker) once for every block below blockCount, each of the workers
// (numbered below workers, the calling thread being worker 0; workerCount gives how many)
// taking the next block when it is done with one, and returns when every call has returned.
// work must not throw. Where the system gives fewer threads, those it gives do all the work.
void runBlocks(std::size_t blockCount, unsigned workers,
               const std::function<void(std::size_t, unsigned)>& work);

} // namespace catalogue
