#include "DiscImage.h"

#include "DiscFolder.h"
#include "ReportLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace cataloguetool {

namespace fs = std::filesystem;

namespace {

// The capacities in bytes: an 80-minute CD of 360,000 sectors and a single-layer DVD of
// 2,295,104, of 2,048 bytes each.
constexpr std::uintmax_t kCdBytes = 360'000ULL * 2048;
constexpr std::uintmax_t kDvdBytes = 2'295'104ULL * 2048;

// The end of what a program wrote, for its failure report.
std::string tail(std::FILE* file) {
    std::string text = readBack(file);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (text.size() > 1000) {
        text = "..." + text.substr(text.size() - 1000);
    }
    return text;
}

// Runs argv (found on PATH, no shell between), its output and errors to log; its exit status,
// or -1 when it could not be started.
int runProgram(const std::vector<std::string>& args, std::FILE* log) {
    std::vector<char*> argv;
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(log), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(log), STDERR_FILENO);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        errno = started;
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string megabytes(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

int percentOf(std::uintmax_t part, std::uintmax_t whole) {
    return static_cast<int>((part * 100 + whole - 1) / whole);
}

} // namespace

bool haveImageWriter() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = end > at ? folders.substr(at, end - at) : ".";
        if (::access((folder + "/xorriso").c_str(), X_OK) == 0) {
            return true;
        }
        at = end + 1;
    }
    return false;
}

bool isValidLabel(const std::string& label) {
    if (label.empty() || label.size() > 32 || label[0] == '-' || label[0] == ' ') {
        return false;
    }
    for (const char c : label) {
        const bool fine = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-';
        if (!fine) {
            return false;
        }
    }
    return true;
}

std::string imageFit(std::uintmax_t bytes) {
    const std::string size = megabytes(bytes);
    if (bytes <= kCdBytes) {
        return size + ", fits a CD (" + std::to_string(percentOf(bytes, kCdBytes)) + "% of 700 MB)";
    }
    if (bytes <= kDvdBytes) {
        return size + ", too large for a CD, fits a DVD (" +
               std::to_string(percentOf(bytes, kDvdBytes)) + "% of 4.7 GB)";
    }
    return size + ", too large for a DVD of 4.7 GB (a dual-layer DVD or a USB stick takes it)";
}

std::string writeDiscImage(const fs::path& folder, const fs::path& image, const std::string& label,
                           const std::string& exclude) {
    const fs::path temporary = besideTarget(image, "partial");
    std::FILE* log = std::tmpfile();
    if (log == nullptr) {
        return "no temporary file for xorriso's messages";
    }
    // The paths are absolute, so that none of them can read as an option; the names are
    // UTF-8 whatever the locale, which Joliet needs to be given to write them as UTF-16.
    const int status = runProgram({"xorriso", "-as", "mkisofs", "-r", "-J", "-joliet-long",
                                   "-input-charset", "UTF-8", "-V", label, "-m", exclude, "-o",
                                   fs::absolute(temporary).string(), fs::absolute(folder).string()},
                                  log);
    std::string failure;
    if (status == -1) {
        failure =
            "xorriso cannot be run (Debian package xorriso): " + std::string(std::strerror(errno));
    } else if (status != 0) {
        failure = "xorriso failed (exit status " + std::to_string(status) + "): " + tail(log);
    } else {
        std::error_code ec;
        fs::permissions(temporary, fs::perms(0644), ec);
        fs::rename(temporary, image, ec);
        if (ec) {
            failure = image.string() + ": " + ec.message();
        }
    }
    std::fclose(log);
    if (!failure.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return failure;
}

} // namespace cataloguetool
