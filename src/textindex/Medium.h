#pragma once

#include <cstdint>

namespace textindex {

// A medium a program folder is read from, as the figures of a cold start model it (the bench's
// medium file system serves a folder at these rates; the organiser's check estimates a first
// search with them). A request reads whole chunks, aligned in the file; one that does not start
// where the previous one ended seeks first.
struct MediumProfile {
    const char* name;
    double bytesPerSecond;
    double seekSeconds;
    double requestSeconds; // each request's own time, on top of its bytes
    std::uint64_t chunk;
};

// Published figures, in bench/README.md: a DVD drive reading at 8x, a stick on USB 2 and a
// cheap one on USB 3.
inline constexpr MediumProfile kDvd{"dvd", 10e6, 0.100, 0.0005, 64 << 10};
inline constexpr MediumProfile kUsb2{"usb2", 25e6, 0, 0.001, 64 << 10};
inline constexpr MediumProfile kUsb3{"usb3", 80e6, 0, 0.001, 128 << 10};

// What a read needs of the medium.
struct MediumReads {
    std::uint64_t bytes = 0;
    std::uint64_t requests = 0;
    std::uint64_t seeks = 0;

    MediumReads& operator+=(const MediumReads& more) {
        bytes += more.bytes;
        requests += more.requests;
        seeks += more.seeks;
        return *this;
    }

    // The least time the medium takes for it.
    double seconds(const MediumProfile& medium) const {
        return static_cast<double>(bytes) / medium.bytesPerSecond +
               static_cast<double>(requests) * medium.requestSeconds +
               static_cast<double>(seeks) * medium.seekSeconds;
    }
};

// The kernel's read-ahead: what it asks of a medium at once for a read in file order.
inline constexpr std::uint64_t kReadAheadBytes = 128 << 10;

// One read of `size` bytes in file order, after a seek.
inline MediumReads sequentialRead(std::uint64_t size, const MediumProfile& medium) {
    const std::uint64_t chunks = (size + medium.chunk - 1) / medium.chunk;
    const std::uint64_t request = medium.chunk > kReadAheadBytes ? medium.chunk : kReadAheadBytes;
    return {chunks * medium.chunk, (chunks * medium.chunk + request - 1) / request, 1};
}

} // namespace textindex
