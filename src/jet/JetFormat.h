#pragma once

// Internal to the library (and its tests): the byte layouts of Jet 3 and Jet 4, named once for
// the reader and the writer, and little-endian access to them.

#include "jet/Types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace jet::detail {

// Little-endian values at p; the caller has checked that the bytes are there.
inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t get64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
inline double getDouble(const std::uint8_t* p) {
    return std::bit_cast<double>(get64(p));
}
inline float getFloat(const std::uint8_t* p) {
    return std::bit_cast<float>(get32(p));
}

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void putDouble(std::uint8_t* p, double v) {
    put64(p, std::bit_cast<std::uint64_t>(v));
}
inline void putFloat(std::uint8_t* p, float v) {
    put32(p, std::bit_cast<std::uint32_t>(v));
}

inline void append16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append32(Bytes& out, std::uint32_t v) {
    append16(out, static_cast<std::uint16_t>(v));
    append16(out, static_cast<std::uint16_t>(v >> 16));
}

// Where things are in the pages of one format version. Every field but the version and the page
// size is a byte offset in its structure, except those named ...Size or ...Length, which are
// sizes; offsets whose name would read as a count or a size end in At.
struct Layout {
    int version; // 3 or 4
    std::uint32_t pageSize;
    std::size_t maskedHeaderLength; // bytes from kHeaderMasked masked with the header key

    // Every page starts with its kind (kPage...); data, definition and map pages then say how
    // many bytes are free, and data and definition pages where they belong or continue.
    std::size_t pageKind = 0;
    std::size_t pageFreeSpace = 2;
    std::size_t dataOwner = 4;      // data pages: the page of their table's definition
    std::size_t dataRowCountAt;     // u16 number of slots; the slot table follows it
    std::size_t rowColumnCountSize; // the column count that starts a row: 1 or 2 bytes

    // table definitions: a header, the real indexes, a block per column, the column names
    std::size_t tdefNextPage = 4;           // the page the definition continues on, or 0
    std::size_t tdefLengthAt = 8;           // u32 bytes of the whole definition
    std::size_t tdefContinuationHeader = 8; // what a continuation page starts with
    std::size_t tdefRowCountAt;
    std::size_t tdefAutoNumber; // u32 the last AutoNumber given
    std::size_t tdefTableType;  // kTableUser or kTableSystem
    std::size_t tdefMaxColumnCount;
    std::size_t tdefVarColumnCount;
    std::size_t tdefColumnCount;
    std::size_t tdefIndexCount;
    std::size_t tdefRealIndexCount;
    std::size_t tdefUsageMapAt; // row pointer to the map of the table's data pages
    std::size_t tdefFreeMapAt;  // row pointer to the map of its pages with room
    std::size_t tdefRealIndexStart;
    std::size_t realIndexEntrySize;
    std::size_t columnBlockSize;
    std::size_t nameLengthSize;

    // column blocks
    std::size_t colType = 0;
    std::size_t colNumber;
    std::size_t colVarIndex;
    std::size_t colIndex; // the number again, as Jet writes it
    std::size_t colPrecision;
    std::size_t colScale;
    std::size_t colSortOrder; // of Text; Numeric holds precision and scale there instead
    std::size_t colFlags;
    std::size_t colExtFlags; // 0 when the format has none
    std::size_t colFixedOffset;
    std::size_t columnSizeAt;

    constexpr std::size_t dataSlotTable() const { return dataRowCountAt + 2; }
};

inline constexpr Layout kJet3{
    .version = 3,
    .pageSize = 2048,
    .maskedHeaderLength = 126,
    .dataRowCountAt = 8,
    .rowColumnCountSize = 1,
    .tdefRowCountAt = 12,
    .tdefAutoNumber = 16,
    .tdefTableType = 20,
    .tdefMaxColumnCount = 21,
    .tdefVarColumnCount = 23,
    .tdefColumnCount = 25,
    .tdefIndexCount = 27,
    .tdefRealIndexCount = 31,
    .tdefUsageMapAt = 35,
    .tdefFreeMapAt = 39,
    .tdefRealIndexStart = 43,
    .realIndexEntrySize = 8,
    .columnBlockSize = 18,
    .nameLengthSize = 1,
    .colNumber = 1,
    .colVarIndex = 3,
    .colIndex = 5,
    .colPrecision = 11,
    .colScale = 12,
    .colSortOrder = 11,
    .colFlags = 13,
    .colExtFlags = 0,
    .colFixedOffset = 14,
    .columnSizeAt = 16,
};

inline constexpr Layout kJet4{
    .version = 4,
    .pageSize = 4096,
    .maskedHeaderLength = 128,
    .dataRowCountAt = 12,
    .rowColumnCountSize = 2,
    .tdefRowCountAt = 16,
    .tdefAutoNumber = 20,
    .tdefTableType = 40,
    .tdefMaxColumnCount = 41,
    .tdefVarColumnCount = 43,
    .tdefColumnCount = 45,
    .tdefIndexCount = 47,
    .tdefRealIndexCount = 51,
    .tdefUsageMapAt = 55,
    .tdefFreeMapAt = 59,
    .tdefRealIndexStart = 63,
    .realIndexEntrySize = 12,
    .columnBlockSize = 25,
    .nameLengthSize = 2,
    .colNumber = 5,
    .colVarIndex = 7,
    .colIndex = 9,
    .colPrecision = 11,
    .colScale = 12,
    .colSortOrder = 11,
    .colFlags = 15,
    .colExtFlags = 16,
    .colFixedOffset = 21,
    .columnSizeAt = 23,
};

// Kinds of page (the first byte of every page but the header).
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDefinition = 0x02;
inline constexpr std::uint8_t kPageUsageMap = 0x05;
// The byte after a page's kind: 01 on every page Jet writes.
inline constexpr std::size_t kPageMarkOffset = 1;
inline constexpr std::uint8_t kPageMark = 0x01;

// The header page (page 0), the same in both versions up to the masked length.
inline constexpr std::size_t kHeaderMagic = 0x00; // 00 01 00 00
inline constexpr std::size_t kHeaderName = 0x04;  // "Standard Jet DB" (ACE: "Standard ACE DB")
inline constexpr std::size_t kHeaderVersion = 0x14;
inline constexpr std::size_t kHeaderMasked = 0x18;
inline constexpr std::size_t kHeaderCodePage = 0x3C;
inline constexpr std::size_t kHeaderDatabaseKey = 0x3E; // 0: the pages are not masked
// Jet 4 only, where the writer fills them:
inline constexpr std::size_t kHeaderPassword = 0x42; // 40 bytes
inline constexpr std::size_t kHeaderSortOrder = 0x6E;
inline constexpr std::size_t kHeaderCreated = 0x72; // a date, as a double
inline constexpr std::uint8_t kVersionJet3 = 0x00;
inline constexpr std::uint8_t kVersionJet4 = 0x01;

// Slot flags of a data page's row offset table.
inline constexpr std::uint16_t kSlotDeleted = 0x8000; // deleted, or a moved row's new copy
inline constexpr std::uint16_t kSlotPointer = 0x4000; // the row holds where the row lives now
inline constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;

// A row is addressed by a pointer: its page above, its slot in the low byte.
inline constexpr std::uint32_t rowPointer(std::uint32_t page, std::uint32_t slot) {
    return page << 8 | slot;
}
inline constexpr std::uint32_t pointerPage(std::uint32_t pointer) {
    return pointer >> 8;
}
inline constexpr std::uint32_t pointerSlot(std::uint32_t pointer) {
    return pointer & 0xFF;
}

// Table kinds and column flags of a table definition.
inline constexpr std::uint8_t kTableUser = 0x4E;
inline constexpr std::uint8_t kTableSystem = 0x53;
inline constexpr std::uint8_t kColumnFixed = 0x01;
// Read as "may be null", as mdbtools does; Access sets it on every column it makes.
inline constexpr std::uint8_t kColumnNullable = 0x02;
inline constexpr std::uint8_t kColumnAutoNumber = 0x04;
inline constexpr std::uint8_t kColumnCompressedUnicode = 0x01; // in the extra flags

// Usage maps: a row on a map page whose first byte says how it lists pages. Inline: a start
// page and a bitmap from it; by reference: the numbers of map pages (kPageUsageMap), each a
// bitmap of the pages from its index times what one map page spans.
inline constexpr std::uint8_t kUsageMapInline = 0x00;
inline constexpr std::uint8_t kUsageMapReference = 0x01;
inline constexpr std::size_t kUsageMapStart = 1;  // inline: u32 the first page it maps
inline constexpr std::size_t kUsageMapBitmap = 5; // inline: the bitmap
inline constexpr std::size_t kUsageMapPages = 1;  // by reference: u32 map page numbers
inline constexpr std::size_t kMapPageBitmap = 4;  // a map page's bitmap

// Long values (Memo, OLE): a 12-byte field in the row, u32 the length and the kind in its
// top bits, then the pointer to the first long-value row; the bytes follow when inline. A
// chain's rows each start with the pointer to the next.
inline constexpr std::size_t kLongValueHeaderSize = 12;
inline constexpr std::size_t kLongValuePointerAt = 4;
inline constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFF;
inline constexpr std::uint32_t kLongValueKindMask = 0xC0000000;
inline constexpr std::uint32_t kLongValueInline = 0x80000000;
inline constexpr std::uint32_t kLongValueOneRow = 0x40000000;
inline constexpr std::uint32_t kLongValueChain = 0x00000000;
inline constexpr std::size_t kLongValueChainNext = 4; // the pointer that leads a chain's row

// Jet 4 text that starts so is compressed.
inline constexpr std::uint8_t kCompressedTextMark[2] = {0xFF, 0xFE};

// Where a column's value lives in a row: what the reader works out from a table definition
// and what the writer plans before it writes one.
struct ColumnPlacement {
    ColumnType type = ColumnType::Text;
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;
    std::uint16_t fixedOffset = 0;
    std::uint16_t size = 0;
    bool fixed = false;
};

} // namespace jet::detail
