#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace textindex {

// A path as UTF-8, as messages show it.
std::string utf8Path(const std::filesystem::path& path);

// An index file opened for reading. On Linux it is mapped (a page the medium cannot give reads
// as zeros and marks the file damaged, rather than end the process), so that a search touches
// only the bytes it needs; on Windows the bytes asked for are read.
class IndexFile {
public:
    // Throws IndexError when the file is missing, is no regular file or cannot be read.
    explicit IndexFile(const std::filesystem::path& path);
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    std::uint64_t size() const { return m_size; }

    // The bytes [offset, offset + size), which the caller has checked lie in the file. They stay
    // valid until the next read into the same buffer. Throws IndexError when they cannot be read.
    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t size,
                                       std::vector<std::uint8_t>& buffer) const;

    // Reads the bytes [offset, offset + size) ahead, in file order and in large requests, for
    // the reads of them that follow (on Windows, where each read asks the system, nothing).
    void readAhead(std::uint64_t offset, std::uint64_t size) const;

    // Whether what reads gave since the file was opened may not be what it holds: a page could
    // not be read, or the file was changed.
    bool damaged() const;

private:
    struct Source;
    std::unique_ptr<Source> m_source;
    std::filesystem::path m_path;
    std::uint64_t m_size = 0;
};

} // namespace textindex
