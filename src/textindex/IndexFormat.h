#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What an index file holds, shared by the writer and the reader.
//
// The file, little-endian throughout:
//   header      kHeaderSize bytes (below)
//   texts       each paper's stored text, UTF-8 compressed with zlib, one after another
//   papers      one kPaperEntrySize entry a paper, in the order they were added
//   keys        the papers' keys, UTF-8, one after another
//   trigrams    one kTrigramEntrySize entry a trigram, in ascending order of trigram
//   postings    each trigram's papers and places, in the order of the trigram entries
//
// A trigram is three consecutive code points of a paper's folded text (search::fold of the
// stored text), packed into 63 bits. Its postings are a directory, one entry a paper that holds
// it (varint paper number - previous - 1, the first from -1; varint size of the places), then the
// places: the code point offsets where it starts, ascending, the first as it is and each later
// one as the distance from the one before, varints. A paper number is its place in `papers`.
// Varints are LEB128, at most 5 bytes.
namespace textindex::format {

inline constexpr char kMagic[8] = {'P', 'D', 'T', 'X', 'T', '\r', '\n', '\x1a'};
// Raised whenever the layout or what it holds changes.
inline constexpr std::uint32_t kVersion = 2;

// Header fields, by offset.
inline constexpr std::size_t kHeaderSize = 96;
namespace header {
inline constexpr std::size_t kMagicAt = 0;
inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kPaperCountAt = 12;
inline constexpr std::size_t kBuiltAtAt = 16;  // seconds since 1970, UTC
inline constexpr std::size_t kTextsAt = 24;    // offset, then size
inline constexpr std::size_t kPapersAt = 40;   // offset (the size follows from the count)
inline constexpr std::size_t kKeysAt = 48;     // offset, then size
inline constexpr std::size_t kTrigramsAt = 64; // offset, then count
inline constexpr std::size_t kPostingsAt = 80; // offset, then size
} // namespace header

// A paper: i32 id, u32 key size, u64 key offset (in keys), u64 text offset (in texts),
// u32 compressed size, u32 text size (UTF-8 bytes of the stored text; 0 for none).
inline constexpr std::size_t kPaperEntrySize = 32;
// A trigram: u64 trigram, u64 postings offset (in postings), u64 postings size,
// u32 directory size, u32 paper count.
inline constexpr std::size_t kTrigramEntrySize = 32;

// Bounds of what one paper may hold, in UTF-8 bytes: far above any paper, low enough that a
// damaged length cannot make the reader allocate without limit.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxKeyBytes = 4096;
inline constexpr std::size_t kMaxVarintBytes = 5;

inline std::uint64_t trigram(char32_t a, char32_t b, char32_t c) {
    return (std::uint64_t{a} << 42) | (std::uint64_t{b} << 21) | std::uint64_t{c};
}

inline void appendVarint(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads a varint at p, which moves past it; false when the bytes end first or it is too long.
inline bool readVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& value) {
    std::uint32_t v = 0;
    for (unsigned shift = 0; shift < 7 * kMaxVarintBytes; shift += 7) {
        if (p == end) {
            return false;
        }
        const std::uint8_t b = *p++;
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            value = v;
            return true;
        }
    }
    return false;
}

// The fields are read and written as the machine holds them: every machine PaperDesk is built
// for is little-endian.
static_assert(std::endian::native == std::endian::little);

template <typename T> T load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T> void store(std::uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// The text with each lone surrogate U+FFFD, as UTF-8 would have it.
std::u16string withoutLoneSurrogates(std::u16string_view text);

// A text as the index stores it: each run of white space (Unicode's White_Space) one space,
// none at either end, and a lone surrogate U+FFFD.
std::u16string storedForm(std::u16string_view text);

// The comparison form (search::fold) of a stored text or of a literal part of a search text.
std::u32string foldedForm(std::u16string_view text);

// zlib, an empty text as nothing; compress() gives nothing when it fails (out of memory).
// decompress() returns false when `packed` is not `length` bytes compressed.
std::string compress(std::string_view text);
bool decompress(std::string_view packed, std::size_t length, std::string& out);

} // namespace textindex::format
