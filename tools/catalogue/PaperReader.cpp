#include "PaperReader.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

// The sanitizers reserve terabytes of address space, which no address-space limit allows: under
// them the resident size alone bounds a reading.
#if defined(__SANITIZE_ADDRESS__)
#define PAPERDESK_ADDRESS_SPACE_RESERVED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define PAPERDESK_ADDRESS_SPACE_RESERVED 1
#endif
#endif

namespace cataloguetool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

} // namespace

void PaperReader::interruptAll() {
    g_interrupted = 1;
}

bool PaperReader::interrupted() {
    return g_interrupted != 0;
}

void PaperReader::clearInterrupt() {
    g_interrupted = 0;
}

#ifdef _WIN32

// The Windows build has no PDF library and so nothing to guard.
PaperReader::PaperReader(const ReadLimits& limits) : m_limits(limits) {}
PaperReader::~PaperReader() = default;
void PaperReader::start() {}
int PaperReader::stop(bool) {
    return 0;
}

LimitedText PaperReader::read(const std::filesystem::path& pdf) {
    return {extractPaperText(pdf, m_limits.textCharacters), {}};
}

#else

namespace {

// What the reading process answers: one status byte, the text's length in code units (8
// bytes), the text.
enum Reply : std::uint8_t { kRead, kUnreadable, kEncrypted, kTooLong, kOutOfMemory };

// Sends or receives all of size bytes, whatever the pieces the socket takes them in.
template <class Byte, class Transfer>
bool transferAll(int fd, Byte* data, std::size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t n = transfer(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    return transferAll(
        fd, static_cast<const char*>(data), size,
        [](int f, const char* p, std::size_t n) { return send(f, p, n, MSG_NOSIGNAL); });
}

bool readAll(int fd, void* data, std::size_t size) {
    return transferAll(fd, static_cast<char*>(data), size,
                       [](int f, char* p, std::size_t n) { return ::read(f, p, n); });
}

// Pages of a process's address space (field 0) or resident set (field 1), from /proc.
std::size_t processPages(pid_t pid, int field) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t value = 0;
    for (int i = 0; i <= field && statm >> value; ++i) {
    }
    return statm ? value : 0;
}

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// The reading process: it ends with everything the tool started when the tool ends, even
// abnormally; it may add the limit's worth of address space to what it holds now; it writes
// nothing to the tool's streams; and it answers requests (a path's length, 8 bytes, and the
// path) until its socket closes.
[[noreturn]] void serve(int socket, const ReadLimits& limits) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        std::signal(signal, SIG_DFL);
    }
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // The index being written, the other readers' sockets: none of them is this process's.
    if (dup2(socket, 3) != 3) {
        _exit(1);
    }
    socket = 3;
    for (int fd = 4; fd < 65536; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            close(fd);
        }
    }
#ifndef PAPERDESK_ADDRESS_SPACE_RESERVED
    const rlim_t space =
        static_cast<rlim_t>(processPages(getpid(), 0) * pageSize() + (limits.memoryMiB << 20));
    const rlimit limit{space, space};
    setrlimit(RLIMIT_AS, &limit);
#endif
    prepareTextExtraction();
    for (;;) {
        std::uint64_t length = 0;
        if (!readAll(socket, &length, sizeof length) || length > (1u << 20)) {
            _exit(0);
        }
        std::string path(length, '\0');
        if (!readAll(socket, path.data(), path.size())) {
            _exit(0);
        }
        Reply reply = kUnreadable;
        PaperText paper;
        try {
            paper = extractPaperText(std::filesystem::path(path), limits.textCharacters);
            reply = paper.status == PaperText::Status::Read        ? kRead
                    : paper.status == PaperText::Status::Encrypted ? kEncrypted
                    : paper.status == PaperText::Status::TooLong   ? kTooLong
                                                                   : kUnreadable;
        } catch (const std::bad_alloc&) {
            reply = kOutOfMemory;
            paper.text = std::u16string();
        } catch (...) {
            reply = kUnreadable;
            paper.text = std::u16string();
        }
        const std::uint64_t units = reply == kRead ? paper.text.size() : 0;
        if (!writeAll(socket, &reply, 1) || !writeAll(socket, &units, sizeof units) ||
            !writeAll(socket, paper.text.data(), units * sizeof(char16_t))) {
            _exit(0);
        }
    }
}

std::string seconds(std::chrono::seconds time) {
    return std::to_string(time.count()) + (time.count() == 1 ? " second" : " seconds");
}

} // namespace

PaperReader::PaperReader(const ReadLimits& limits) : m_limits(limits) {}

PaperReader::~PaperReader() {
    stop(true);
}

void PaperReader::start() {
    if (m_child > 0) {
        return;
    }
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return;
    }
    // After a reader was ended, this forks while other threads run: the child takes no lock
    // but the allocator's, which glibc's fork leaves usable, and never returns from serve().
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        // Its own process group, so that ending it ends whatever it started too.
        setpgid(0, 0);
        serve(pair[1], m_limits);
    }
    close(pair[1]);
    if (child < 0) {
        close(pair[0]);
        return;
    }
    // Set on both sides: whichever runs first, the group exists before it is signalled.
    setpgid(child, child);
    m_child = child;
    m_socket = pair[0];
}

int PaperReader::stop(bool killFirst) {
    if (m_child <= 0) {
        return 0;
    }
    // One that closed its socket is ending: a moment to end by itself keeps the signal that
    // ended it. Looked at without reaping it, so that its group stays to be signalled.
    for (int i = 0; !killFirst && i < 100; ++i) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(m_child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_child) {
            break;
        }
        usleep(10'000);
    }
    // Whatever it started goes with it.
    kill(-m_child, SIGKILL);
    kill(m_child, SIGKILL);
    int status = 0;
    while (waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
    close(m_socket);
    m_child = -1;
    m_socket = -1;
    return status;
}

LimitedText PaperReader::read(const std::filesystem::path& pdf) {
    LimitedText result;
    result.paper.status = PaperText::Status::Unreadable;
    start();
    if (m_child <= 0) {
        result.problem = std::string("cannot start a process to read it: ") + std::strerror(errno);
        return result;
    }
    const std::string path = pdf.string();
    const std::uint64_t length = path.size();
    const auto deadline = std::chrono::steady_clock::now() + m_limits.time;
    // What the process holds between papers (the pages it shares with this one among them)
    // is not the paper's.
    const std::size_t memory = processPages(m_child, 1) * pageSize() + (m_limits.memoryMiB << 20);
    // The answer: status, length, text, read as they come.
    std::string answer;
    std::size_t expected = 9;
    bool lengthKnown = false;
    const auto fail = [&](std::string problem) {
        stop(true);
        result.problem = std::move(problem);
        return result;
    };
    if (!writeAll(m_socket, &length, sizeof length) ||
        !writeAll(m_socket, path.data(), path.size())) {
        return fail("its reading process ended before it could start");
    }
    while (answer.size() < expected) {
        if (g_interrupted != 0) {
            return fail("interrupted");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return fail("reading it took longer than " + seconds(m_limits.time));
        }
        if (processPages(m_child, 1) * pageSize() > memory) {
            return fail("reading it took more than " + std::to_string(m_limits.memoryMiB) +
                        " MiB of memory");
        }
        pollfd ready{m_socket, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t n =
            ::read(m_socket, buffer, std::min(sizeof buffer, expected - answer.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // It ended by itself: a crash, or an abort (the library aborts when an allocation
            // fails under the limit).
            const int status = stop(false);
            result.problem = "reading it failed: the PDF library ended";
            if (WIFSIGNALED(status)) {
                result.problem += " with signal " + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")";
            }
            result.problem +=
                ", under the limit of " + std::to_string(m_limits.memoryMiB) + " MiB of memory";
            return result;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
        if (!lengthKnown && answer.size() >= 9) {
            std::uint64_t units = 0;
            std::memcpy(&units, answer.data() + 1, sizeof units);
            if (units > m_limits.textCharacters) {
                return fail("its reading process answered nonsense");
            }
            expected = 9 + units * sizeof(char16_t);
            lengthKnown = true;
        }
    }
    switch (static_cast<Reply>(answer[0])) {
    case kRead:
        result.paper.status = PaperText::Status::Read;
        result.paper.text.resize((answer.size() - 9) / sizeof(char16_t));
        std::memcpy(result.paper.text.data(), answer.data() + 9,
                    result.paper.text.size() * sizeof(char16_t));
        break;
    case kEncrypted:
        result.paper.status = PaperText::Status::Encrypted;
        break;
    case kTooLong:
        result.problem =
            "it holds more than " + std::to_string(m_limits.textCharacters) + " characters of text";
        break;
    case kOutOfMemory:
        // The process may hold on to what it took: the next paper gets a fresh one.
        return fail("reading it took more than " + std::to_string(m_limits.memoryMiB) +
                    " MiB of memory");
    default:
        break;
    }
    return result;
}

#endif

} // namespace cataloguetool
