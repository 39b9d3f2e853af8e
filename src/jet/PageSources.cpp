#include "jet/Database.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace jet {

namespace {

class MemorySource final : public PageSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::span<const std::uint8_t> bytes() const override { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

#ifdef _WIN32
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string windowsErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n > 0 && text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                             nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), size, nullptr,
                            nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' ||
                                out.back() == '.')) {
            out.pop_back();
        }
    }
    if (text) {
        LocalFree(text);
    }
    return out.empty() ? "Windows error " + std::to_string(code) : out;
}
#endif

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
#ifdef _WIN32
    std::ifstream in(std::filesystem::path(widen(path)), std::ios::binary);
#else
    std::ifstream in(path, std::ios::binary);
#endif
    if (!in) {
        throw Error("cannot open " + path + ": " + std::strerror(errno));
    }
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) {
        throw Error("cannot read " + path);
    }
    return bytes;
}

#ifdef _WIN32

class MappedSource final : public PageSource {
public:
    MappedSource(const void* view, std::size_t size) : m_view(view), m_size(size) {}
    ~MappedSource() override {
        if (m_view) {
            UnmapViewOfFile(m_view);
        }
    }
    std::span<const std::uint8_t> bytes() const override {
        return {static_cast<const std::uint8_t*>(m_view), m_size};
    }

private:
    const void* m_view;
    std::size_t m_size;
};

std::shared_ptr<const PageSource> tryMap(const std::string& path) {
    HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw Error("cannot open " + path + ": " + windowsErrorText(GetLastError()));
    }
    LARGE_INTEGER size{};
    std::shared_ptr<const PageSource> result;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= std::numeric_limits<std::size_t>::max()) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping) {
            const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            CloseHandle(mapping);
            if (view) {
                result =
                    std::make_shared<MappedSource>(view, static_cast<std::size_t>(size.QuadPart));
            }
        }
    }
    CloseHandle(file);
    return result;
}

#else

class MappedSource final : public PageSource {
public:
    MappedSource(void* view, std::size_t size) : m_view(view), m_size(size) {}
    ~MappedSource() override { munmap(m_view, m_size); }
    std::span<const std::uint8_t> bytes() const override {
        return {static_cast<const std::uint8_t*>(m_view), m_size};
    }

private:
    void* m_view;
    std::size_t m_size;
};

std::shared_ptr<const PageSource> tryMap(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Error("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    std::shared_ptr<const PageSource> result;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<unsigned long long>(st.st_size) <= std::numeric_limits<std::size_t>::max()) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            result = std::make_shared<MappedSource>(view, size);
        }
    }
    ::close(fd);
    return result;
}

#endif

} // namespace

std::shared_ptr<const PageSource> memorySource(std::vector<std::uint8_t> bytes) {
    return std::make_shared<MemorySource>(std::move(bytes));
}

std::shared_ptr<const PageSource> mappedFileSource(const std::string& path) {
    if (auto mapped = tryMap(path)) {
        return mapped;
    }
    // Empty files, pipes and file systems that refuse mapping are read whole instead.
    return memorySource(readWholeFile(path));
}

} // namespace jet
