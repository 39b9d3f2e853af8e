#pragma once

#include "textindex/TextIndex.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace cataloguetool {

// XXH64 (seed 0), as xxHash's own description gives it, over bytes fed in pieces of any size: a
// well-known 64-bit hash that runs at memory speed, so that hashing a disc of papers costs what
// reading it costs. It tells a changed file from the same bytes copied; it is no defence against
// a file made on purpose to match.
class ContentHash {
public:
    void update(std::string_view bytes);
    std::uint64_t digest() const;
    // The bytes fed so far.
    std::uint64_t size() const { return m_total; }

private:
    std::uint64_t m_lanes[4] = {};
    unsigned char m_pending[32] = {};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_total = 0;
    bool m_started = false;
    void start();
    void stripe(const unsigned char* bytes);
};

// A file's size and hash, read through once in pieces of 1 MiB, into a buffer that each thread
// keeps. Throws std::runtime_error, naming the reason, when it cannot be read.
textindex::FileStamp fileStamp(const std::filesystem::path& file);
// The same, read in pieces of the caller's buffer (not empty).
textindex::FileStamp fileStamp(const std::filesystem::path& file, std::span<char> buffer);

} // namespace cataloguetool
