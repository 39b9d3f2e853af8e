#include "platform/FileBytes.h"

#include "platform/GuardedMapping.h"
#include "text/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

class MemoryBytes final : public FileBytes {
public:
    explicit MemoryBytes(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::span<const std::uint8_t> bytes() const override { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

#ifdef _WIN32

std::vector<std::uint8_t> readWhole(HANDLE file, const std::string& path) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        throw FileError("cannot read " + path + ": " + text::windowsErrorText(GetLastError()));
    }
    if (static_cast<unsigned long long>(size.QuadPart) > std::numeric_limits<std::size_t>::max()) {
        throw FileError("cannot read " + path + ": the file is too large");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
            throw FileError("cannot read " + path + ": " + text::windowsErrorText(GetLastError()));
        }
        if (got == 0) {
            break; // cut short since its size was taken
        }
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

#else

// The whole file from its start, for file systems that refuse mapping: at most size bytes, so
// that a file growing meanwhile is not followed.
std::vector<std::uint8_t> readWhole(int fd, std::size_t size, const std::string& path) {
    std::vector<std::uint8_t> bytes(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError("cannot read " + path + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break; // cut short since its size was taken
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// A guarded mapping of the file, with the file's size and time of change as they were, to find
// a change that leaves every page readable.
class MappedBytes final : public FileBytes {
public:
    MappedBytes(std::unique_ptr<GuardedMapping> mapping, int fd, const struct stat& info)
        : m_mapping(std::move(mapping)), m_fd(fd), m_size(info.st_size), m_changed(info.st_mtim) {}
    ~MappedBytes() override { ::close(m_fd); }
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    std::span<const std::uint8_t> bytes() const override { return m_mapping->bytes(); }
    const std::atomic<bool>& damageMark() const override { return m_mapping->damageMark(); }
    void lookForChanges() const override {
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || info.st_size != m_size ||
            info.st_mtim.tv_sec != m_changed.tv_sec || info.st_mtim.tv_nsec != m_changed.tv_nsec) {
            m_mapping->markDamaged();
        }
    }

private:
    std::unique_ptr<GuardedMapping> m_mapping;
    int m_fd;
    off_t m_size;
    struct timespec m_changed;
};

#endif

const std::atomic<bool> kNeverDamaged{false};

} // namespace

const std::atomic<bool>& FileBytes::damageMark() const {
    return kNeverDamaged;
}

std::shared_ptr<const FileBytes> memoryBytes(std::vector<std::uint8_t> bytes) {
    return std::make_shared<MemoryBytes>(std::move(bytes));
}

#ifdef _WIN32

bool isDiskFile(void* handle) {
    return GetFileType(static_cast<HANDLE>(handle)) == FILE_TYPE_DISK;
}

std::shared_ptr<const FileBytes> handleBytes(void* handle, const std::string& path) {
    return memoryBytes(readWhole(static_cast<HANDLE>(handle), path));
}

std::shared_ptr<const FileBytes> fileBytes(const std::string& path) {
    HANDLE file =
        CreateFileW(text::toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw FileError("cannot open " + path + ": " + text::windowsErrorText(GetLastError()));
    }
    try {
        if (!isDiskFile(file)) {
            throw FileError("cannot open " + path + ": not a regular file");
        }
        auto bytes = handleBytes(file, path);
        CloseHandle(file);
        return bytes;
    } catch (...) {
        CloseHandle(file);
        throw;
    }
}

#else

OpenedFile openRegularFile(const std::string& path) {
    OpenedFile opened;
    opened.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened.fd < 0) {
        opened.error = errno;
        return opened;
    }
    struct stat info {};
    if (::fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(opened.fd);
        opened.fd = -1;
    }
    return opened;
}

std::shared_ptr<const FileBytes> descriptorBytes(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw FileError("cannot read " + path + ": " + std::strerror(errno));
    }
    if (static_cast<unsigned long long>(info.st_size) > std::numeric_limits<std::size_t>::max()) {
        throw FileError("cannot read " + path + ": the file is too large");
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (auto mapping = GuardedMapping::map(fd, size)) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own >= 0) {
            return std::make_shared<MappedBytes>(std::move(mapping), own, info);
        }
    }
    // Empty files and file systems that refuse mapping are read whole instead.
    return memoryBytes(readWhole(fd, size, path));
}

std::shared_ptr<const FileBytes> fileBytes(const std::string& path) {
    const OpenedFile opened = openRegularFile(path);
    if (opened.fd < 0) {
        throw FileError("cannot open " + path + ": " +
                        (opened.error != 0 ? std::strerror(opened.error) : "not a regular file"));
    }
    try {
        auto bytes = descriptorBytes(opened.fd, path);
        ::close(opened.fd);
        return bytes;
    } catch (...) {
        ::close(opened.fd);
        throw;
    }
}

#endif

} // namespace platform
