#pragma once

// Internal to the reader: the byte layouts of Jet 3 and Jet 4 and bounds-checked little-endian
// access to them.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jet::detail {

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}
inline double leDouble(const std::uint8_t* p) {
    const std::uint64_t bits = le64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline float leFloat(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Where things are in the pages of one format version.
struct Format {
    int version; // 3 or 4
    std::uint32_t pageSize;
    std::size_t maskedHeaderLength; // bytes from 0x18 masked with the header key

    // data pages
    std::size_t dataRowCount;       // u16 number of slots; the slot table follows it
    std::size_t rowColumnCountSize; // the column count that starts a row: 1 or 2 bytes

    // table definitions
    std::size_t tdefRowCount;
    std::size_t tdefVarColumns;
    std::size_t tdefColumns;
    std::size_t tdefRealIndexCount;
    std::size_t tdefUsageMap;
    std::size_t tdefRealIndexStart;
    std::size_t realIndexEntrySize;
    std::size_t columnBlockSize;
    std::size_t nameLengthSize;

    // column blocks
    std::size_t colNumber;
    std::size_t colVarIndex;
    std::size_t colPrecision;
    std::size_t colScale;
    std::size_t colFlags;
    std::size_t colExtFlags; // 0 when the format has none
    std::size_t colFixedOffset;
    std::size_t colSize;

    std::size_t slotTable() const { return dataRowCount + 2; }
};

inline constexpr Format kJet3{3, 2048, 126, 8, 1, 12, 23, 25, 31, 35, 43,
                              8, 18,   1,   1, 3, 11, 12, 13, 0,  14, 16};
inline constexpr Format kJet4{4,  4096, 128, 12, 2, 16, 43, 45, 51, 55, 63,
                              12, 25,   2,   5,  7, 11, 12, 15, 16, 21, 23};

// Slot flags of a data page's row offset table.
inline constexpr std::uint16_t kSlotDeleted = 0x8000; // deleted, or a moved row's new copy
inline constexpr std::uint16_t kSlotPointer = 0x4000; // the row holds where the row lives now
inline constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;

inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDefinition = 0x02;
inline constexpr std::uint8_t kPageUsageMap = 0x05;

} // namespace jet::detail
