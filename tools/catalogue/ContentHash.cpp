#include "ContentHash.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace cataloguetool {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// Little-endian reads, as xxHash's own description has them; every machine PaperDesk is built
// for is little-endian.
static_assert(std::endian::native == std::endian::little);
std::uint64_t read64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
std::uint32_t read32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t round(std::uint64_t accumulator, std::uint64_t lane) {
    return std::rotl(accumulator + lane * kPrime2, 31) * kPrime1;
}

std::uint64_t mergeRound(std::uint64_t accumulator, std::uint64_t lane) {
    return (accumulator ^ round(0, lane)) * kPrime1 + kPrime4;
}

// The reading buffer: large reads are what a slow medium reads fastest.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

} // namespace

void ContentHash::start() {
    m_lanes[0] = kPrime1 + kPrime2;
    m_lanes[1] = kPrime2;
    m_lanes[2] = 0;
    m_lanes[3] = 0 - kPrime1;
    m_started = true;
}

void ContentHash::stripe(const unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) {
        m_lanes[i] = round(m_lanes[i], read64(bytes + 8 * i));
    }
}

void ContentHash::update(std::string_view text) {
    if (!m_started) {
        start();
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    m_total += size;
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(size, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, p, take);
        m_pendingSize += take;
        p += take;
        size -= take;
        if (m_pendingSize < sizeof m_pending) {
            return;
        }
        stripe(m_pending);
        m_pendingSize = 0;
    }
    for (; size >= 32; p += 32, size -= 32) {
        stripe(p);
    }
    std::memcpy(m_pending, p, size);
    m_pendingSize = size;
}

std::uint64_t ContentHash::digest() const {
    std::uint64_t h;
    if (m_total >= 32) {
        h = std::rotl(m_lanes[0], 1) + std::rotl(m_lanes[1], 7) + std::rotl(m_lanes[2], 12) +
            std::rotl(m_lanes[3], 18);
        for (const std::uint64_t lane : m_lanes) {
            h = mergeRound(h, lane);
        }
    } else {
        h = kPrime5;
    }
    h += m_total;
    const unsigned char* p = m_pending;
    std::size_t left = m_pendingSize;
    for (; left >= 8; p += 8, left -= 8) {
        h = std::rotl(h ^ round(0, read64(p)), 27) * kPrime1 + kPrime4;
    }
    if (left >= 4) {
        h = std::rotl(h ^ (std::uint64_t{read32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) {
        h = std::rotl(h ^ (std::uint64_t{*p} * kPrime5), 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

textindex::FileStamp fileStamp(const std::filesystem::path& file) {
    // One buffer a thread, kept: a fresh one a file would cost more in page faults than the
    // hashing of a paper.
    thread_local std::vector<char> chunk(kReadSize);
    return fileStamp(file, chunk);
}

textindex::FileStamp fileStamp(const std::filesystem::path& file, std::span<char> chunk) {
    const auto fail = [&](int error) {
        return std::runtime_error(std::generic_category().message(error));
    };
#ifdef _WIN32
    std::FILE* stream = _wfopen(file.wstring().c_str(), L"rb");
#else
    std::FILE* stream = std::fopen(file.c_str(), "rb");
#endif
    if (stream == nullptr) {
        throw fail(errno);
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(stream, std::fclose);
    // Read unbuffered: the chunks below are the buffer.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    ContentHash hash;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), stream);
        hash.update(std::string_view(chunk.data(), got));
        if (got < chunk.size()) {
            if (std::ferror(stream)) {
                throw fail(errno != 0 ? errno : EIO);
            }
            break;
        }
    }
    return {hash.size(), hash.digest()};
}

} // namespace cataloguetool
