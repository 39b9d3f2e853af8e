#include "catalogue/Connection.h"

#include "catalogue/Catalogue.h"
#include "platform/FileBytes.h"
#include "text/CaseFold.h"
#include "text/WideText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/file.h>
#include <unistd.h>
#endif

namespace catalogue {

namespace {

constexpr ErrorKind kFileError = ErrorKind::File;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw Error("Could not open the catalogue " + path + ": " + what, kFileError);
}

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
        if (text::equalsUnderCaseFolding(utf8, "data.mdb")) {
            return programFolder + utf8;
        }
    }
    return exact;
}

#ifdef _WIN32

Connection::Connection(const std::string& programFolder) : m_path(locate(programFolder)) {
    // Read sharing only: while we hold the file, no other program may open it for writing.
    HANDLE file = CreateFileW(text::toWide(m_path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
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
    const auto refuse = [&](const std::string& what) {
        CloseHandle(file);
        m_handle = nullptr;
        fail(m_path, what);
    };
    if (!platform::isDiskFile(file)) {
        refuse("not a regular file");
    }
    // Read whole: a failing page of a mapped view cannot be turned into an error here, and the
    // sharing mode keeps writers out, so the file cannot change under the copy.
    try {
        m_source = platform::handleBytes(file, m_path);
    } catch (const platform::FileError& e) {
        refuse(e.what());
    }
}

Connection::~Connection() {
    m_source.reset();
    if (m_handle != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_handle));
    }
}

#else

Connection::Connection(const std::string& programFolder) : m_path(locate(programFolder)) {
    const platform::OpenedFile opened = platform::openRegularFile(m_path);
    if (opened.fd < 0) {
        if (opened.error == ENOENT) {
            fail(m_path, "the file does not exist");
        }
        fail(m_path, opened.error == 0 ? "not a regular file" : std::strerror(opened.error));
    }
    m_fd = opened.fd;
    const auto refuse = [&](const std::string& what) {
        ::close(m_fd);
        m_fd = -1;
        fail(m_path, what);
    };
    // A shared lock for the life of the connection: a program that locks the file for writing
    // makes this open fail, and none can take a write lock while we hold it.
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        refuse(error == EWOULDBLOCK ? "another program holds the file open for writing"
                                    : std::strerror(error));
    }
    // The lock is advisory: a program that ignores it may still cut the file short or rewrite
    // it, and a disc may fail to give a page. The source turns either into an error of the read.
    try {
        m_source = platform::descriptorBytes(m_fd, m_path);
    } catch (const platform::FileError& e) {
        refuse(e.what());
    }
}

Connection::~Connection() {
    m_source.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

#endif

jet::Database Connection::database() {
    const auto unreadable = [&](const std::runtime_error& e) {
        return Error("The catalogue " + m_path + " cannot be read: " + e.what(), kFileError);
    };
    try {
        m_source->lookForChanges();
        if (m_source->damageMark().load(std::memory_order_acquire)) {
#ifdef _WIN32
            m_source = platform::handleBytes(m_handle, m_path);
#else
            m_source = platform::descriptorBytes(m_fd, m_path);
#endif
        }
        return jet::Database::fromSource(m_source);
    } catch (const jet::Error& e) {
        throw unreadable(e);
    } catch (const platform::FileError& e) {
        throw unreadable(e);
    }
}

} // namespace catalogue
