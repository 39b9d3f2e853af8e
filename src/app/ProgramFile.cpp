#include "app/ProgramFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#endif

namespace app {

#ifdef _WIN32

// Windows reads a program's pages from a disc through its own cache in large runs.
void readProgramAhead() {}
void readFileAhead(const char*) {}

#else

namespace {

// Whether the system holds at least nine in ten of the file's pages (a start from the local
// disk, or a second start): then reading it again would only cost time.
bool mostlyHeld(int fd, std::size_t size) {
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        return false;
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> held((size + page - 1) / page);
    std::size_t count = 0;
    if (mincore(view, size, held.data()) == 0) {
        for (const unsigned char h : held) {
            count += h & 1;
        }
    }
    munmap(view, size);
    return count * 10 >= held.size() * 9;
}

} // namespace

void readProgramAhead() {
    readFileAhead("/proc/self/exe");
}

void readFileAhead(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        !mostlyHeld(fd, static_cast<std::size_t>(st.st_size))) {
        // Large reads in order: the kernel asks the medium for them as they come.
        constexpr std::size_t kBlock = std::size_t{1} << 20;
        const auto buffer = std::make_unique<char[]>(kBlock);
        for (off_t at = 0; at < st.st_size;) {
            const ssize_t n = pread(fd, buffer.get(), kBlock, at);
            if (n <= 0) {
                break; // an unreadable page is met again, and reported, where it is used
            }
            at += n;
        }
    }
    close(fd);
}

#endif

} // namespace app
