#include "papers/SafeCopy.h"

#include "papers/PaperError.h"
#include "papers/RealPath.h"
#include "text/WideText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace papers {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr int kTemporaryNameAttempts = 100;

std::filesystem::path folderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A name that no other copy in the same folder is likely to pick; creation is exclusive, so a
// clash only costs another attempt.
std::filesystem::path temporaryName(const std::filesystem::path& folder) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = ".paperdesk-";
    for (int i = 0; i < 16; ++i, value >>= 4) {
        name.push_back(kHex[value & 0xF]);
    }
    name += ".part";
    return folder / name;
}

[[noreturn]] void fail(const std::string& message, const std::filesystem::path& file) {
    throw PaperError(message, file);
}

std::string quoted(const std::filesystem::path& path) {
    return "\"" + displayPath(path) + "\"";
}

[[noreturn]] void failMissing(const std::filesystem::path& source) {
    fail("The paper file " + quoted(source) + " does not exist.", source);
}

[[noreturn]] void failUnreadable(const std::filesystem::path& source, const std::string& why) {
    fail("The paper file " + quoted(source) + " cannot be read: " + why + ".", source);
}

[[noreturn]] void failNotAFile(const std::filesystem::path& source) {
    fail("The paper " + quoted(source) + " is not a file.", source);
}

[[noreturn]] void failFolder(const std::filesystem::path& target, const std::string& why) {
    fail("The copy cannot be saved in the folder " + quoted(folderOf(target)) + ": " + why + ".",
         target);
}

[[noreturn]] void failTargetIsFolder(const std::filesystem::path& target) {
    fail(quoted(target) + " is a folder; the copy is not saved.", target);
}

[[noreturn]] void failReadOnlyTarget(const std::filesystem::path& target) {
    fail("The file " + quoted(target) + " is read-only; it is not replaced.", target);
}

[[noreturn]] void failUnwritable(const std::filesystem::path& target, const std::string& why) {
    fail("The copy " + quoted(target) + " could not be written: " + why + ".", target);
}

[[noreturn]] void failRename(const std::filesystem::path& target, const std::string& why) {
    fail("The copy " + quoted(target) + " could not be saved: " + why + ".", target);
}

#ifdef _WIN32

std::string windowsMessage(DWORD code) {
    const std::string message = text::windowsErrorMessage(code);
    return message.empty() ? "error " + std::to_string(code) : message;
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
        failFolder(target, "no temporary file could be created");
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

#else

std::string reason(int error) {
    return std::strerror(error);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return m_fd; }
    // Whether the descriptor was closed without an error (a late write error shows here).
    bool close() {
        const bool closed = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

private:
    int m_fd;
};

// Removes the temporary file unless the copy got as far as renaming it.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
    }
    void set(std::filesystem::path path) { m_path = std::move(path); }
    void keep() { m_path.clear(); }

private:
    std::filesystem::path m_path;
};

// Read-only where it lies: no write permission for anyone, or a read-only medium.
bool readOnlyWhereItLies(int fd, const struct stat& info) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    struct statvfs medium {};
    return ::fstatvfs(fd, &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0;
}

void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& target) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failUnwritable(target, reason(errno));
        }
        if (written == 0) {
            failUnwritable(target, reason(ENOSPC));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The file that target names once the links in its last component are followed: a copy saved
// onto a link is written into the file the link names (which need not exist yet), so the link
// stays. Links in the folders of the path are the system's own affair.
std::filesystem::path linkedFile(const std::filesystem::path& target) {
    constexpr int kMaxLinks = 40; // as the system's own bound on links in a path
    std::filesystem::path file = target;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        std::error_code error;
        const std::filesystem::path named = std::filesystem::read_symlink(file, error);
        if (error) {
            failFolder(file, error.message());
        }
        file = named.is_absolute() ? named : folderOf(file) / named;
    }
    failFolder(target, reason(ELOOP));
}

// Gives the copy the owner of the file it replaces where the process may (root, or a group of
// the user's), and that file's permission bits, so that replacing a file changes its content
// only. A copy of a read-only paper is read-only either way.
void takeModeOf(int fd, const std::filesystem::path& target, const struct stat* replaced,
                bool readOnly) {
    struct stat copyInfo {};
    if (replaced != nullptr) {
        if (::fchown(fd, replaced->st_uid, replaced->st_gid) != 0) {
            [[maybe_unused]] const int groupOnly =
                ::fchown(fd, static_cast<uid_t>(-1), replaced->st_gid);
        }
        copyInfo.st_mode = replaced->st_mode;
    } else if (::fstat(fd, &copyInfo) != 0) {
        failUnwritable(target, reason(errno));
    }
    mode_t mode = copyInfo.st_mode & 0777;
    if (readOnly) {
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    if ((replaced != nullptr || readOnly) && ::fchmod(fd, mode) != 0) {
        fail("The copy " + quoted(target) +
                 " could not be given its permissions: " + reason(errno) + ".",
             target);
    }
}

void copyContent(int in, int out, const std::filesystem::path& source,
                 const std::filesystem::path& target) {
    std::string buffer(kBufferSize, '\0');
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            failUnreadable(source, reason(errno));
        }
        if (got == 0) {
            break;
        }
        writeAll(out, buffer.data(), static_cast<std::size_t>(got), target);
    }
}

// The copy written straight into an existing file, for a folder that takes no temporary file
// but holds a file the user may change. Nothing then shields the file from a failed copy; the
// failure is reported all the same.
void copyOnto(int in, const std::filesystem::path& source, const std::filesystem::path& target,
              bool readOnly, int folderError) {
    // Non-blocking, so that a pipe put in the file's place meanwhile is refused, not waited on.
    Descriptor out(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (out.get() < 0) {
        failFolder(target, reason(folderError));
    }
    struct stat info {};
    if (::fstat(out.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        failFolder(target, reason(folderError));
    }
    copyContent(in, out.get(), source, target);
    const off_t end = ::lseek(out.get(), 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(out.get(), end) != 0) {
        failUnwritable(target, reason(errno));
    }
    if (readOnly) {
        takeModeOf(out.get(), target, nullptr, true);
    }
    if (::fsync(out.get()) != 0 || !out.close()) {
        failUnwritable(target, reason(errno));
    }
}

void copyFile(const std::filesystem::path& source, const std::filesystem::path& chosen) {
    // Non-blocking, so that a pipe in the paper's place is refused below instead of waiting for a
    // writer; a regular file reads as usual.
    Descriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            failMissing(source);
        }
        failUnreadable(source, reason(error));
    }
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0) {
        failUnreadable(source, reason(errno));
    }
    if (!S_ISREG(sourceInfo.st_mode)) {
        failNotAFile(source);
    }
    const bool readOnly = readOnlyWhereItLies(in.get(), sourceInfo);

    const std::filesystem::path target = linkedFile(chosen);
    const std::filesystem::path folder = folderOf(target);
    struct stat targetInfo {};
    const bool replacing = ::stat(target.c_str(), &targetInfo) == 0;
    if (replacing) {
        if (S_ISDIR(targetInfo.st_mode)) {
            failTargetIsFolder(target);
        }
        if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
            return; // the paper itself: it already is its copy
        }
        if ((targetInfo.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(target.c_str(), W_OK) != 0) {
            failReadOnlyTarget(target);
        }
    } else if (errno != ENOENT) {
        failFolder(target, reason(errno));
    }

    TemporaryFile cleanup;
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(folder);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int folderError = errno;
            // Only a folder closed to the user: a full disk would leave a damaged file.
            if ((folderError == EACCES || folderError == EPERM) && replacing &&
                S_ISREG(targetInfo.st_mode)) {
                copyOnto(in.get(), source, target, readOnly, folderError);
                return;
            }
            failFolder(target, reason(folderError));
        }
    }
    if (fd < 0) {
        failFolder(target, "no temporary file could be created");
    }
    Descriptor out(fd);
    cleanup.set(temporary);

    copyContent(in.get(), out.get(), source, target);
    takeModeOf(out.get(), target, replacing ? &targetInfo : nullptr, readOnly);
    if (::fsync(out.get()) != 0 || !out.close()) {
        failUnwritable(target, reason(errno));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        failRename(target, reason(errno));
    }
    cleanup.keep();
}

#endif

} // namespace

void safeCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The system reads a path only up to a NUL: "notes\0.pdf" would replace "notes".
    for (const std::filesystem::path* path : {&source, &target}) {
        if (path->native().find(std::filesystem::path::value_type{}) != path->native().npos) {
            fail("مسیر \"" + withoutNul(displayPath(*path)) +
                     "\" نویسهٔ تهی (NUL) دارد و هیچ پرونده‌ای چنین "
                     "نامی "
                     "نمی‌تواند "
                     "داشته "
                     "باشد؛ "
                     "رونوشت ذخیره نشد.",
                 *path);
        }
    }
    copyFile(source, target);
}

} // namespace papers
