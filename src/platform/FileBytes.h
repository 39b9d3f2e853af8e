#pragma once

// The bytes of a file read as one span: mapped where the system allows it (a page the medium
// cannot give then marks the bytes damaged rather than end the process), else read whole.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A file that cannot be opened or read; the message names the file.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Implementations: bytes held in memory, a mapped file.
class FileBytes {
public:
    virtual ~FileBytes() = default;
    // All bytes of the file. The span stays valid for the life of the object.
    virtual std::span<const std::uint8_t> bytes() const = 0;
    // Set for good once bytes() no longer holds what the file held: a page the medium could not
    // read, or one the file lost (cut short meanwhile), reads as zeros; or the file was found
    // changed. A reader looks at it before it lets what it read be seen.
    virtual const std::atomic<bool>& damageMark() const;
    // Marks the bytes when the file has changed since they were taken (its size or its time of
    // change). A system call, made at the ends of whole reads.
    virtual void lookForChanges() const {}
};

// Bytes that own their memory.
std::shared_ptr<const FileBytes> memoryBytes(std::vector<std::uint8_t> bytes);
// The file at path (UTF-8), opened without waiting (a pipe would wait for a writer) and refused
// with FileError when it is no regular file (a pipe, a device, a folder): mapped where the
// system allows it, else read whole. On Windows it is read whole, since a failing page of a
// mapped view cannot be turned into an error there.
std::shared_ptr<const FileBytes> fileBytes(const std::string& path);

#ifdef _WIN32

// Whether handle is a file on a disk (not a pipe, a console or a device).
bool isDiskFile(void* handle);
// The whole of the open file handle, read into memory; the handle stays the caller's. Throws
// FileError naming path when it cannot be read.
std::shared_ptr<const FileBytes> handleBytes(void* handle, const std::string& path);

#else

// A file opened read-only to be read as bytes.
struct OpenedFile {
    int fd = -1;   // the descriptor, or -1
    int error = 0; // when fd is -1: errno of the failed open, or 0 for what is no regular file
};

// Opens path read-only without waiting (a pipe would wait for a writer) and keeps it only when
// it is a regular file: a pipe or a device may never end, a folder has no bytes.
OpenedFile openRegularFile(const std::string& path);

// The bytes of the open regular file fd, which stays the caller's: the object holds a
// descriptor of its own. Mapped or, where the system refuses that, read whole. Throws
// FileError naming path when it cannot be read.
std::shared_ptr<const FileBytes> descriptorBytes(int fd, const std::string& path);

#endif

} // namespace platform
