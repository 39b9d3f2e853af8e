// A read-only file system that serves a folder as a slow medium does: a DVD, a USB stick.
//   medium_fs PROFILE BACKING MOUNTPOINT      PROFILE: dvd, usb2, usb3 or
//                                             MB/s,seek ms,request ms,chunk KiB[,kernel KiB]
// (the last the kernel's read-ahead; 0 with a chunk of 4 KiB counts the pages a run touches).
// Runs in the foreground until it is sent SIGTERM, then unmounts.
//
// The medium reads in chunks of its read-ahead size, aligned in each file, and keeps the last
// few in its buffer, as a drive does. A read of the kernel's that needs chunks not in the buffer
// makes one request of the medium for each run of them; a request costs its transfer at the
// medium's bandwidth, a fixed time of its own, and a seek unless it starts where the previous
// one ended or a little (up to 1 MiB) after it in the same file, which the medium reads through
// where that is quicker than the seek (the bytes in between count as served, and the buffer
// keeps their chunks). One request is served at a time: the threads that ask wait for the
// medium in turn. With PAPERDESK_MEDIUM_LOG=FILE each request is written there, a line.
//
// The kernel's page cache holds what it read, as on the attendee's machine, for as long as the
// medium stays mounted, except when a run is to start cold: reading the file ".medium-cold" (in
// any folder) drops what the kernel holds of every file served so far, and empties the medium's
// buffer. (Direct I/O would hide no more: and on a kernel where FUSE lets a direct I/O file be
// mapped, it drops the file's pages at every mmap, so that a program mapping its segments one by
// one would read itself a third over again.)
//
// The file ".medium" in each folder (no file of the folder has that name) gives the medium's
// figures and what it has served since it was mounted, a line, then a line for each file it
// served:
//   bandwidth-bytes/s seek-ns request-ns chunk-bytes bytes requests seeks
//   bytes requests seeks /path
// Reading it costs nothing; a caller takes the difference of two readings.

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include "textindex/Medium.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Profile {
    double bandwidth = 0; // bytes a second
    std::chrono::nanoseconds seek{};
    std::chrono::nanoseconds request{};
    std::uint64_t chunk = 0;
};

// The kernel's read-ahead: its own default for a disc or a stick, unless a profile says.
unsigned g_kernelReadAhead = 128 << 10;

Profile profileOf(const textindex::MediumProfile& medium) {
    const auto ns = [](double seconds) {
        return std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
    };
    return {medium.bytesPerSecond, ns(medium.seekSeconds), ns(medium.requestSeconds), medium.chunk};
}

bool profileNamed(const std::string& name, Profile& out) {
    for (const auto& medium : {textindex::kDvd, textindex::kUsb2, textindex::kUsb3}) {
        if (name == medium.name) {
            out = profileOf(medium);
            return true;
        }
    }
    double mbs = 0, seekMs = 0, requestMs = 0, chunkKib = 0, kernelKib = 128;
    const int fields = std::sscanf(name.c_str(), "%lf,%lf,%lf,%lf,%lf", &mbs, &seekMs, &requestMs,
                                   &chunkKib, &kernelKib);
    if (fields < 4 || mbs <= 0 || seekMs < 0 || requestMs < 0 || chunkKib < 4 || kernelKib < 0) {
        return false;
    }
    g_kernelReadAhead = static_cast<unsigned>(kernelKib) << 10;
    out = profileOf(
        {"", mbs * 1e6, seekMs / 1e3, requestMs / 1e3, static_cast<std::uint64_t>(chunkKib) << 10});
    return true;
}

bool named(const char* path, std::string_view name) {
    const std::string_view p(path);
    return p.size() > name.size() && p.substr(p.size() - name.size()) == name &&
           p[p.size() - name.size() - 1] == '/';
}

bool isCounts(const char* path) {
    return named(path, ".medium");
}

bool isCold(const char* path) {
    return named(path, ".medium-cold");
}

constexpr std::size_t kBufferChunks = 16; // a drive's buffer of 1 to 2 MiB
constexpr std::uint64_t kReadThrough = 1 << 20;

Profile g_profile;
int g_root = -1;

// The medium's state, guarded by g_lock.
std::mutex g_lock;
Clock::time_point g_free; // when the medium has served every request asked so far
std::list<std::pair<ino_t, std::uint64_t>> g_buffer;          // chunks held, the latest first
std::pair<ino_t, std::uint64_t> g_head{0, ~std::uint64_t{0}}; // file, byte after the last request
struct Served {
    std::uint64_t bytes = 0, requests = 0, seeks = 0;
    std::string path;
};
Served g_served;                      // all files
std::map<ino_t, Served> g_servedFile; // each file, by its number
// Each request, a line, when PAPERDESK_MEDIUM_LOG names a file: for finding where a run seeks.
std::FILE* g_log = nullptr;
Clock::time_point g_mounted;

bool buffered(ino_t file, std::uint64_t chunk) {
    const auto at = std::find(g_buffer.begin(), g_buffer.end(), std::make_pair(file, chunk));
    if (at == g_buffer.end()) {
        return false;
    }
    g_buffer.splice(g_buffer.begin(), g_buffer, at);
    return true;
}

void hold(ino_t file, std::uint64_t chunk) {
    g_buffer.emplace_front(file, chunk);
    if (g_buffer.size() > kBufferChunks) {
        g_buffer.pop_back();
    }
}

// Drops the kernel's pages of every file served, and the medium's buffer.
void startCold() {
    std::vector<std::string> paths;
    {
        const std::lock_guard lock(g_lock);
        for (const auto& [file, served] : g_servedFile) {
            paths.push_back(served.path);
        }
        g_buffer.clear();
        g_head = {0, ~std::uint64_t{0}};
    }
    for (const std::string& path : paths) {
        fuse_invalidate_path(fuse_get_context()->fuse, path.c_str());
    }
}

// Waits as long as the medium takes to give the bytes [offset, offset + size) of the file.
void serve(ino_t file, std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    if (size == 0) {
        return;
    }
    const std::uint64_t chunk = g_profile.chunk;
    Clock::time_point done;
    {
        const std::lock_guard lock(g_lock);
        done = std::max(Clock::now(), g_free);
        const std::uint64_t last = (offset + size - 1) / chunk;
        for (std::uint64_t c = offset / chunk; c <= last;) {
            if (buffered(file, c)) {
                ++c;
                continue;
            }
            std::uint64_t end = c;
            while (end <= last && !buffered(file, end)) {
                ++end;
            }
            const std::uint64_t begin = c * chunk;
            const std::uint64_t bytes = std::min(end * chunk, fileSize) - begin;
            done +=
                g_profile.request + std::chrono::nanoseconds(static_cast<long long>(
                                        static_cast<double>(bytes) * 1e9 / g_profile.bandwidth));
            // A short way on in the same file is read through rather than sought, where that
            // is the quicker: a disc's, not a stick's, which seeks for nothing. What the drive
            // reads through it holds as it holds what it was asked for.
            const std::uint64_t ahead =
                g_head.first == file && begin >= g_head.second ? begin - g_head.second : ~0ULL;
            const std::uint64_t gap =
                ahead <= kReadThrough && static_cast<double>(ahead) / g_profile.bandwidth <
                                             std::chrono::duration<double>(g_profile.seek).count()
                    ? ahead
                    : 0;
            const bool seek = g_head != std::make_pair(file, begin - gap);
            done += seek ? g_profile.seek : std::chrono::nanoseconds(0);
            done += std::chrono::nanoseconds(
                static_cast<long long>(static_cast<double>(gap) * 1e9 / g_profile.bandwidth));
            for (std::uint64_t through = (begin - gap) / chunk; through < c; ++through) {
                hold(file, through);
            }
            for (std::uint64_t held = c; held < end; ++held) {
                hold(file, held);
            }
            if (g_log != nullptr) {
                std::fprintf(g_log, "%.1f ms %s %llu+%llu%s%s\n",
                             std::chrono::duration<double, std::milli>(done - g_mounted).count(),
                             g_servedFile[file].path.c_str(),
                             static_cast<unsigned long long>(begin),
                             static_cast<unsigned long long>(bytes),
                             gap > 0 ? (" through " + std::to_string(gap)).c_str() : "",
                             seek ? " seek" : "");
                std::fflush(g_log);
            }
            g_head = {file, begin + bytes};
            for (Served* s : {&g_served, &g_servedFile[file]}) {
                s->bytes += gap + bytes;
                s->requests += 1;
                s->seeks += seek ? 1 : 0;
            }
            c = end;
        }
        g_free = done;
    }
    std::this_thread::sleep_until(done);
}

std::string relative(const char* path) {
    return path[1] == '\0' ? std::string(".") : std::string(path + 1);
}

std::string countsText() {
    const std::lock_guard lock(g_lock);
    const auto counts = [](const Served& s) {
        return std::to_string(s.bytes) + " " + std::to_string(s.requests) + " " +
               std::to_string(s.seeks);
    };
    std::string text = std::to_string(static_cast<std::uint64_t>(g_profile.bandwidth)) + " " +
                       std::to_string(g_profile.seek.count()) + " " +
                       std::to_string(g_profile.request.count()) + " " +
                       std::to_string(g_profile.chunk) + " " + counts(g_served) + "\n";
    for (const auto& [file, served] : g_servedFile) {
        text += counts(served) + " " + served.path + "\n";
    }
    return text;
}

int getAttributes(const char* path, struct stat* st, fuse_file_info*) {
    if (isCounts(path) || isCold(path)) {
        std::memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = 1 << 16; // at least what it gives: direct I/O reads to its end
        return 0;
    }
    return fstatat(g_root, relative(path).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

int readLink(const char* path, char* out, std::size_t size) {
    const ssize_t n = readlinkat(g_root, relative(path).c_str(), out, size - 1);
    if (n < 0) {
        return -errno;
    }
    out[n] = '\0';
    return 0;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    const int fd = openat(g_root, relative(path).c_str(), O_RDONLY | O_DIRECTORY);
    DIR* folder = fd < 0 ? nullptr : fdopendir(fd);
    if (folder == nullptr) {
        const int error = errno;
        if (fd >= 0) {
            close(fd);
        }
        return -error;
    }
    while (const dirent* entry = readdir(folder)) {
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
    }
    closedir(folder);
    return 0;
}

int openFile(const char* path, fuse_file_info* info) {
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        return -EROFS;
    }
    info->keep_cache = 1;
    if (isCounts(path) || isCold(path)) {
        info->direct_io = 1; // read afresh each time
        info->fh = isCold(path) ? ~std::uint64_t{1} : ~std::uint64_t{0};
        return 0;
    }
    const int fd = openat(g_root, relative(path).c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return -errno;
    }
    info->fh = static_cast<std::uint64_t>(fd);
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        const std::lock_guard lock(g_lock);
        g_servedFile[st.st_ino].path = path;
    }
    return 0;
}

int readFile(const char*, char* out, std::size_t size, off_t offset, fuse_file_info* info) {
    if (info->fh == ~std::uint64_t{1}) {
        if (offset == 0) {
            startCold();
        }
        return 0;
    }
    if (info->fh == ~std::uint64_t{0}) {
        const std::string text = countsText();
        if (static_cast<std::size_t>(offset) >= text.size()) {
            return 0;
        }
        const std::size_t n = std::min(size, text.size() - static_cast<std::size_t>(offset));
        std::memcpy(out, text.data() + offset, n);
        return static_cast<int>(n);
    }
    const int fd = static_cast<int>(info->fh);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return -errno;
    }
    const ssize_t n = pread(fd, out, size, offset);
    if (n < 0) {
        return -errno;
    }
    serve(st.st_ino, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(n),
          static_cast<std::uint64_t>(st.st_size));
    return static_cast<int>(n);
}

int release(const char*, fuse_file_info* info) {
    if (info->fh != ~std::uint64_t{0} && info->fh != ~std::uint64_t{1}) {
        close(static_cast<int>(info->fh));
    }
    return 0;
}

void* start(fuse_conn_info* connection, fuse_config* config) {
    connection->max_readahead = g_kernelReadAhead;
    config->kernel_cache = 1;
    config->use_ino = 1;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !profileNamed(argv[1], g_profile)) {
        std::fputs("usage: medium_fs dvd|usb2|usb3|MB/s,seek-ms,request-ms,chunk-KiB BACKING "
                   "MOUNTPOINT\n",
                   stderr);
        return 2;
    }
    g_mounted = Clock::now();
    if (const char* log = std::getenv("PAPERDESK_MEDIUM_LOG"); log != nullptr && *log != '\0') {
        g_log = std::fopen(log, "a");
    }
    g_root = open(argv[2], O_RDONLY | O_DIRECTORY);
    if (g_root < 0) {
        std::perror(argv[2]);
        return 1;
    }
    fuse_operations operations{};
    operations.init = start;
    operations.getattr = getAttributes;
    operations.readlink = readLink;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    operations.release = release;
    char* args[] = {argv[0], argv[3], const_cast<char*>("-f"), const_cast<char*>("-o"),
                    const_cast<char*>("ro,default_permissions")};
    return fuse_main(static_cast<int>(std::size(args)), args, &operations, nullptr);
}
