#pragma once

#include "jet/Database.h"

#include <memory>
#include <string>

namespace catalogue {

// The open catalogue file: read-only, with other writers shut out for as long as it is held
// (a shared lock on Linux; read-only sharing on Windows). Its pages are taken when it opens
// (mapped on Linux, read whole on Windows) and again only when the file has changed; every fill
// parses them afresh.
class Connection {
public:
    // Opens the catalogue of a program folder ("data.mdb", or a name differing only in case).
    // Throws catalogue::Error naming the file when it is missing, unreadable or held for
    // writing by another program.
    explicit Connection(const std::string& programFolder);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return m_path; }
    // A database over the file as it is now. Throws catalogue::Error for a file that is not
    // a Jet database or is damaged. Pages are taken afresh when the file has changed since they
    // were taken or one of them could not be read, so that each fill reads the file as it is
    // when the fill starts; a change during the fill fails that fill.
    jet::Database database();

    // The catalogue file of a program folder: the exact "data.mdb" if it exists, else the one
    // entry whose name equals it regardless of letter case, else the exact name.
    static std::string locate(const std::string& programFolder);

private:
    std::string m_path;
    std::shared_ptr<const platform::FileBytes> m_source;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace catalogue
