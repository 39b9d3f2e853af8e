// The copy on POSIX systems: open, write and rename on the file the target names.
#ifndef _WIN32

#include "SafeCopyParts.h"
#include "papers/PaperError.h"
#include "papers/RealPath.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace papers::detail {

namespace {

std::string reason(int error) {
    return systemReason(error);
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
            failFolder(file, reasonOf(error));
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
        failPermissions(target, reason(errno));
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

} // namespace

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
        failFolder(target, kNoTemporaryFile);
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

} // namespace papers::detail

#endif
