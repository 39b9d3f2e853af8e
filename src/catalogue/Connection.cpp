#include "catalogue/Connection.h"

#include "catalogue/Catalogue.h"
#include "jet/Text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace catalogue {

namespace {

constexpr const char* kFileError = "EOleException";

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw Error("Could not open the catalogue " + path + ": " + what, kFileError);
}

// A read-only view of the whole file; the handle behind it stays the connection's.
class MappedSource final : public jet::PageSource {
public:
    MappedSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    ~MappedSource() override {
        if (m_data == nullptr) {
            return;
        }
#ifdef _WIN32
        UnmapViewOfFile(m_data);
#else
        munmap(const_cast<std::uint8_t*>(m_data), m_size);
#endif
    }
    MappedSource(const MappedSource&) = delete;
    MappedSource& operator=(const MappedSource&) = delete;
    std::span<const std::uint8_t> bytes() const override {
        return {m_data, m_size};
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

#ifdef _WIN32
std::wstring widen(const std::string& utf8) {
    const std::u16string u16 = jet::fromUtf8(utf8);
    return std::wstring(u16.begin(), u16.end());
}
#endif

} // namespace

std::string Connection::locate(const std::string& programFolder) {
    const std::string exact = programFolder + "data.mdb";
    std::error_code ec;
    const auto folder = std::filesystem::u8path(programFolder.empty() ? "." : programFolder);
    if (std::filesystem::exists(std::filesystem::u8path(exact), ec)) {
        return exact;
    }
    // Catalogues are made on Windows, whose file names ignore letter case (DATA.MDB).
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::u8string name = it->path().filename().u8string();
        const std::string utf8(name.begin(), name.end());
        if (jet::equalsIgnoreCase(jet::fromUtf8(utf8), u"data.mdb")) {
            return programFolder + utf8;
        }
    }
    return exact;
}

#ifdef _WIN32

Connection::Connection(const std::string& programFolder) : m_path(locate(programFolder)) {
    // Read sharing only: while we hold the file, no other program may open it for writing.
    HANDLE file = CreateFileW(widen(m_path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            fail(m_path, "the file does not exist");
        }
        if (error == ERROR_SHARING_VIOLATION) {
            fail(m_path, "another program holds the file open for writing");
        }
        fail(m_path, "the file cannot be read (error " + std::to_string(error) + ")");
    }
    m_handle = file;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        m_handle = nullptr;
        fail(m_path, "the file's size cannot be read");
    }
    const auto bytes = static_cast<std::size_t>(size.QuadPart);
    const std::uint8_t* data = nullptr;
    if (bytes > 0) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr) {
            data = static_cast<const std::uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
            CloseHandle(mapping);
        }
        if (data == nullptr) {
            CloseHandle(file);
            m_handle = nullptr;
            fail(m_path, "the file cannot be mapped into memory");
        }
    }
    m_source = std::make_shared<MappedSource>(data, data ? bytes : 0);
}

Connection::~Connection() {
    m_source.reset();
    if (m_handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_handle));
    }
}

#else

Connection::Connection(const std::string& programFolder) : m_path(locate(programFolder)) {
    // Not blocking: a pipe under the catalogue's name would otherwise wait for a writer; the
    // check for a regular file below refuses it.
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            fail(m_path, "the file does not exist");
        }
        fail(m_path, std::strerror(error));
    }
    // A shared lock for the life of the connection: a program that locks the file for writing
    // makes this open fail, and none can take a write lock while we hold it.
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            fail(m_path, "another program holds the file open for writing");
        }
        fail(m_path, std::strerror(error));
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        fail(m_path, "not a regular file");
    }
    const auto bytes = static_cast<std::size_t>(info.st_size);
    const std::uint8_t* data = nullptr;
    if (bytes > 0) {
        void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (mapped == MAP_FAILED) {
            const int error = errno;
            ::close(m_fd);
            m_fd = -1;
            fail(m_path, std::strerror(error));
        }
        data = static_cast<const std::uint8_t*>(mapped);
    }
    m_source = std::make_shared<MappedSource>(data, bytes);
}

Connection::~Connection() {
    m_source.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

#endif

jet::Database Connection::database() const {
    try {
        return jet::Database::fromSource(m_source);
    } catch (const jet::Error& e) {
        throw Error("The catalogue " + m_path + " cannot be read: " + e.what(), kFileError);
    }
}

} // namespace catalogue
