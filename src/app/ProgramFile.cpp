#include "app/ProgramFile.h"

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#endif

namespace app {

std::vector<ByteRange> placedRuns(const std::vector<ProgramSegment>& segments,
                                  const std::vector<ByteRange>& parts, std::uint64_t fileSize) {
    std::vector<ByteRange> runs;
    for (const ByteRange& part : parts) {
        if (part.begin >= part.end) {
            return {};
        }
        const auto holds = [&](const ProgramSegment& s) {
            // Each step keeps within the integers: the figures come from the file.
            return s.fileOffset <= fileSize && s.fileSize <= fileSize - s.fileOffset &&
                   part.begin >= s.address && part.begin - s.address < s.fileSize &&
                   part.end - s.address <= s.fileSize;
        };
        const auto segment = std::find_if(segments.begin(), segments.end(), holds);
        if (segment == segments.end()) {
            return {};
        }
        const std::uint64_t begin = segment->fileOffset + (part.begin - segment->address);
        runs.push_back({begin, begin + (part.end - part.begin)});
    }
    std::sort(runs.begin(), runs.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> joined;
    for (const ByteRange& run : runs) {
        if (!joined.empty() && run.begin <= joined.back().end) {
            joined.back().end = std::max(joined.back().end, run.end);
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

#ifdef _WIN32

// Windows reads a program's pages from a disc through its own cache in large runs.
void readProgramAhead() {}
void readFileAhead(const char*) {}

#else

#ifdef PAPERDESK_STARTUP_ORDERED
// The marks of the placed parts (ProgramMarks.cpp).
extern "C" {
void paperdesk_startup_code_begin();
void paperdesk_startup_code_end();
extern const unsigned char paperdesk_startup_data_end[8];
}
#endif

namespace {

// The parts of the runs whose pages the system does not hold, in file order; none when it holds
// at least nine in ten of their pages (a start from the local disk, or a second start): then
// reading the rest would only cost time.
std::vector<ByteRange> notHeld(int fd, std::uint64_t size, const std::vector<ByteRange>& runs) {
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        return runs;
    }
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t pages = 0;
    std::uint64_t held = 0;
    std::vector<ByteRange> missing;
    std::vector<unsigned char> state;
    for (const ByteRange& run : runs) {
        const std::uint64_t first = run.begin / page;
        const std::uint64_t count = (run.end + page - 1) / page - first;
        state.assign(count, 0);
        pages += count;
        if (mincore(static_cast<char*>(view) + first * page, count * page, state.data()) != 0) {
            missing.push_back(run);
            continue;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            if (state[i] & 1) {
                ++held;
                continue;
            }
            const std::uint64_t begin = std::max(run.begin, (first + i) * page);
            const std::uint64_t end = std::min(run.end, (first + i + 1) * page);
            if (!missing.empty() && missing.back().end == begin) {
                missing.back().end = end;
            } else {
                missing.push_back({begin, end});
            }
        }
    }
    munmap(view, size);
    return held * 10 >= pages * 9 ? std::vector<ByteRange>{} : missing;
}

// Large reads in order, of the pages not held alone: the kernel asks the medium for them as
// they come, and for nothing more. (Its own read-ahead would run on past a run's end, or jump
// ahead of the reads, set off by a page that an earlier read around a touched page left
// marked.)
void readRuns(int fd, const std::vector<ByteRange>& runs) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
    const auto buffer = std::make_unique<char[]>(kBlock);
    for (const ByteRange& run : runs) {
        for (std::uint64_t at = run.begin; at < run.end;) {
            const ssize_t n =
                pread(fd, buffer.get(), std::min(kBlock, run.end - at), static_cast<off_t>(at));
            if (n <= 0) {
                return; // an unreadable page is met again, and reported, where it is used
            }
            at += static_cast<std::uint64_t>(n);
        }
    }
}

#ifdef PAPERDESK_STARTUP_ORDERED
// The placed parts of the running program, in its file of fileSize bytes (empty when the marks
// make no sense).
std::vector<ByteRange> placedRunsOfThisProgram(std::uint64_t fileSize) {
    struct Loaded {
        std::uint64_t bias = 0;
        std::vector<ProgramSegment> segments;
    } loaded;
    // The first object reported is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& self = *static_cast<Loaded*>(data);
            self.bias = info->dlpi_addr;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& header = info->dlpi_phdr[i];
                if (header.p_type == PT_LOAD) {
                    self.segments.push_back({header.p_vaddr, header.p_offset, header.p_filesz});
                }
            }
            return 1;
        },
        &loaded);
    const auto linked = [&](const void* at) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at)) - loaded.bias;
    };
    // The read-only data: from the start of the segment that ends with its mark.
    const std::uint64_t dataEnd = linked(paperdesk_startup_data_end);
    std::uint64_t dataBegin = dataEnd;
    for (const ProgramSegment& segment : loaded.segments) {
        if (segment.address <= dataEnd && dataEnd - segment.address < segment.fileSize) {
            dataBegin = segment.address;
        }
    }
    return placedRuns(loaded.segments,
                      {{linked(reinterpret_cast<const void*>(&paperdesk_startup_code_begin)),
                        linked(reinterpret_cast<const void*>(&paperdesk_startup_code_end))},
                       {dataBegin, dataEnd}},
                      fileSize);
}
#endif

// Reads the file at path ahead: the runs placed() gives for its size, or all of it when they
// are none.
template <typename Placed> void readAhead(const char* path, Placed placed) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        std::vector<ByteRange> runs = placed(size);
        if (runs.empty()) {
            runs = {{0, size}};
        }
        readRuns(fd, notHeld(fd, size, runs));
    }
    close(fd);
}

} // namespace

void readProgramAhead() {
#ifdef PAPERDESK_STARTUP_ORDERED
    readAhead("/proc/self/exe", placedRunsOfThisProgram);
#else
    readFileAhead("/proc/self/exe");
#endif
}

void readFileAhead(const char* path) {
    readAhead(path, [](std::uint64_t) { return std::vector<ByteRange>{}; });
}

#endif

} // namespace app
