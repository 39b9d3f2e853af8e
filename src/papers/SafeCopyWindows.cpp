// The copy on Windows: CreateFileW and ReplaceFileW/MoveFileExW on wide paths.
#ifdef _WIN32

#include "SafeCopyParts.h"
#include "papers/PaperError.h"
#include "papers/RealPath.h"

#include <array>
#include <optional>
#include <string>

#include <windows.h>

namespace papers::detail {

namespace {

std::string windowsMessage(DWORD code) {
    return windowsReason(code);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    void reset(HANDLE handle) {
        close();
        m_handle = handle;
    }
    bool close() {
        const bool closed = !valid() || CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Removes the temporary file unless the copy got as far as renaming it. Its handle is closed
// first: a file open without sharing cannot be deleted.
class TemporaryFile {
public:
    TemporaryFile(std::filesystem::path path, Handle& handle)
        : m_path(std::move(path)), m_handle(handle) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_kept) {
            m_handle.close();
            SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(m_path.c_str());
        }
    }
    void keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    Handle& m_handle;
    bool m_kept = false;
};

constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file that target names once a link (a reparse point) in its place is followed: a copy
// saved onto a link is written into the file it names, so the link stays.
std::filesystem::path linkedFile(const std::filesystem::path& target) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (std::optional<std::filesystem::path> real = realPath(target)) {
            return *real;
        }
    }
    return target;
}

void copyContent(HANDLE in, HANDLE out, const std::filesystem::path& source,
                 const std::filesystem::path& target) {
    const auto writeFailed = [&](DWORD code) { failUnwritable(target, windowsMessage(code)); };
    std::string buffer(kBufferSize, '\0');
    for (;;) {
        DWORD got = 0;
        if (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) == 0) {
            failUnreadable(source, windowsMessage(GetLastError()));
        }
        if (got == 0) {
            break;
        }
        DWORD done = 0;
        while (done < got) {
            DWORD written = 0;
            if (WriteFile(out, buffer.data() + done, got - done, &written, nullptr) == 0) {
                writeFailed(GetLastError());
            }
            if (written == 0) {
                writeFailed(ERROR_DISK_FULL);
            }
            done += written;
        }
    }
}

// The copy written straight into an existing file, for a folder that takes no temporary file
// but holds a file the user may change. Nothing then shields the file from a failed copy; the
// failure is reported all the same.
void copyOnto(HANDLE in, const std::filesystem::path& source, const std::filesystem::path& target,
              const BY_HANDLE_FILE_INFORMATION& sourceInfo, DWORD folderCode) {
    Handle out(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid() || GetFileType(out.get()) != FILE_TYPE_DISK) {
        failFolder(target, windowsMessage(folderCode));
    }
    copyContent(in, out.get(), source, target);
    if (SetEndOfFile(out.get()) == 0 ||
        SetFileTime(out.get(), nullptr, nullptr, &sourceInfo.ftLastWriteTime) == 0 ||
        FlushFileBuffers(out.get()) == 0 || !out.close()) {
        failUnwritable(target, windowsMessage(GetLastError()));
    }
    if ((sourceInfo.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            SetFileAttributesW(target.c_str(), attributes | FILE_ATTRIBUTE_READONLY) == 0) {
            failUnwritable(target, windowsMessage(GetLastError()));
        }
    }
}

} // namespace

void copyFile(const std::filesystem::path& source, const std::filesystem::path& chosen) {
    Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid()) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            failMissing(source);
        }
        failUnreadable(source, windowsMessage(code));
    }
    // A device name in the paper's place (NUL, CON, COM1, with any extension) opens the device.
    if (GetFileType(in.get()) != FILE_TYPE_DISK) {
        failNotAFile(source);
    }
    BY_HANDLE_FILE_INFORMATION sourceInfo{};
    if (GetFileInformationByHandle(in.get(), &sourceInfo) == 0) {
        failUnreadable(source, windowsMessage(GetLastError()));
    }
    if ((sourceInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failNotAFile(source);
    }

    const std::filesystem::path target = linkedFile(chosen);
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        if ((targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failTargetIsFolder(target);
        }
        Handle existing(CreateFileW(target.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION targetInfo{};
        if (existing.valid() && GetFileInformationByHandle(existing.get(), &targetInfo) != 0 &&
            targetInfo.dwVolumeSerialNumber == sourceInfo.dwVolumeSerialNumber &&
            targetInfo.nFileIndexHigh == sourceInfo.nFileIndexHigh &&
            targetInfo.nFileIndexLow == sourceInfo.nFileIndexLow) {
            return; // the paper itself: it already is its copy
        }
        if ((targetAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            failReadOnlyTarget(target);
        }
    } else {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) {
            failFolder(target, windowsMessage(code));
        }
    }

    const std::filesystem::path folder = folderOf(target);
    std::filesystem::path temporary;
    Handle out(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !out.valid(); ++attempt) {
        temporary = temporaryName(folder);
        out.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid()) {
            const DWORD code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                // Only a folder closed to the user: a full disk would leave a damaged file.
                if (code == ERROR_ACCESS_DENIED && targetAttributes != INVALID_FILE_ATTRIBUTES) {
                    copyOnto(in.get(), source, target, sourceInfo, code);
                    return;
                }
                failFolder(target, windowsMessage(code));
            }
        }
    }
    if (!out.valid()) {
        failFolder(target, kNoTemporaryFile);
    }
    TemporaryFile cleanup(temporary, out);

    const auto writeFailed = [&](DWORD code) { failUnwritable(target, windowsMessage(code)); };
    copyContent(in.get(), out.get(), source, target);
    if (SetFileTime(out.get(), nullptr, nullptr, &sourceInfo.ftLastWriteTime) == 0 ||
        FlushFileBuffers(out.get()) == 0) {
        writeFailed(GetLastError());
    }
    if (!out.close()) {
        writeFailed(GetLastError());
    }
    const DWORD attributes = sourceInfo.dwFileAttributes & kCopiedAttributes;
    if (SetFileAttributesW(temporary.c_str(),
                           attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) == 0) {
        writeFailed(GetLastError());
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD code = GetLastError();
        failRename(target, windowsMessage(code));
    }
    cleanup.keep();
}

} // namespace papers::detail

#endif
