#pragma once

// Opening a file as a source of pages, for callers that hold the file themselves (a lock, a
// share mode) while the pages are read.

#include "jet/Database.h"

#include <memory>
#include <string>

namespace jet {

#ifdef _WIN32

// Whether handle is a file on a disk (not a pipe, a console or a device).
bool isDiskFile(void* handle);
// The whole of the open file handle, read into memory; the handle stays the caller's. Throws
// jet::Error naming path when it cannot be read.
std::shared_ptr<const PageSource> handleSource(void* handle, const std::string& path);

#else

// A file opened read-only to be read as pages.
struct OpenedFile {
    int fd = -1;   // the descriptor, or -1
    int error = 0; // when fd is -1: errno of the failed open, or 0 for what is no regular file
};

// Opens path read-only without waiting (a pipe would wait for a writer) and keeps it only when
// it is a regular file: a pipe or a device may never end, a folder has no bytes.
OpenedFile openRegularFile(const std::string& path);

// The pages of the open regular file fd, which stays the caller's: the source holds a
// descriptor of its own. Mapped (a page that cannot be read then marks the source rather than
// end the process) or, where the system refuses that, read whole. Throws jet::Error naming
// path when it cannot be read.
std::shared_ptr<const PageSource> descriptorSource(int fd, const std::string& path);

#endif

} // namespace jet
