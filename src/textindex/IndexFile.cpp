#include "textindex/IndexFile.h"

#include "textindex/TextIndex.h"

#ifdef _WIN32
#include "text/WideText.h"
#include <windows.h>
#else
#include "platform/FileBytes.h"

#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <system_error>

namespace textindex {

std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

#ifdef _WIN32

struct IndexFile::Source {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Source() {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
};

IndexFile::IndexFile(const std::filesystem::path& path)
    : m_source(std::make_unique<Source>()), m_path(path) {
    const std::string name = utf8Path(path);
    m_source->file = CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_source->file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            throw IndexError("the text index " + name + " does not exist");
        }
        throw IndexError("the text index " + name +
                         " cannot be read: " + text::windowsErrorText(error));
    }
    LARGE_INTEGER size{};
    if (GetFileType(m_source->file) != FILE_TYPE_DISK || !GetFileSizeEx(m_source->file, &size)) {
        throw IndexError("the text index " + name + " is not a file that can be read");
    }
    m_size = static_cast<std::uint64_t>(size.QuadPart);
}

std::span<const std::uint8_t> IndexFile::read(std::uint64_t offset, std::size_t size,
                                              std::vector<std::uint8_t>& buffer) const {
    buffer.resize(size);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(m_source->file, buffer.data() + done, want, &got, &at) || got == 0) {
            throw IndexError("the text index " + utf8Path(m_path) +
                             " cannot be read: " + text::windowsErrorText(GetLastError()));
        }
        done += got;
    }
    return {buffer.data(), size};
}

void IndexFile::readAhead(std::uint64_t, std::uint64_t) const {}

bool IndexFile::damaged() const {
    return false;
}

#else

struct IndexFile::Source {
    std::shared_ptr<const platform::FileBytes> pages;
};

IndexFile::IndexFile(const std::filesystem::path& path)
    : m_source(std::make_unique<Source>()), m_path(path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw IndexError("the text index " + utf8Path(path) + " does not exist");
    }
    try {
        m_source->pages = platform::fileBytes(utf8Path(path));
    } catch (const platform::FileError& e) {
        throw IndexError(std::string("the text index cannot be read: ") + e.what());
    }
    m_size = m_source->pages->bytes().size();
}

std::span<const std::uint8_t> IndexFile::read(std::uint64_t offset, std::size_t size,
                                              std::vector<std::uint8_t>&) const {
    return m_source->pages->bytes().subspan(static_cast<std::size_t>(offset), size);
}

// On a disc or a stick a seek costs as much as reading a megabyte or more: the kernel is told
// the whole range at once, and the pages are then touched in order, so that a range read as
// scattered faults (a binary search) costs one seek.
void IndexFile::readAhead(std::uint64_t offset, std::uint64_t size) const {
    const auto bytes = m_source->pages->bytes();
    if (offset >= bytes.size() || size == 0) {
        return;
    }
    size = std::min<std::uint64_t>(size, bytes.size() - offset);
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t begin = (base + offset) / page * page;
    madvise(reinterpret_cast<void*>(begin), static_cast<std::size_t>(base + offset + size - begin),
            MADV_WILLNEED);
    for (std::uint64_t at = offset; at < offset + size; at += page) {
        static_cast<void>(
            *static_cast<const volatile std::uint8_t*>(&bytes[static_cast<std::size_t>(at)]));
    }
}

bool IndexFile::damaged() const {
    m_source->pages->lookForChanges();
    return m_source->pages->damageMark().load(std::memory_order_relaxed);
}

#endif

IndexFile::~IndexFile() = default;

} // namespace textindex
