#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// What an index file holds, shared by the writer and the reader.
//
// The file, little-endian throughout, is a header of kHeaderSize bytes and these sections, each
// where the header says and no two sharing a byte (the writer puts them in this order):
//   texts       each paper's stored text, UTF-8 compressed with zlib, one after another in the
//               order of the papers
//   postings    each gram's places, then its directory, in the order of the gram entries
//   grams       one kGramEntrySize entry a gram, in ascending order of gram
//   papers      one kPaperEntrySize entry a paper, in the order they were added
//   keys        the papers' keys, UTF-8, one after another in the order of the papers
//   sources     what the index was made from (below); a search never reads it
//
// An entry names where its bytes end; they start where the previous entry's end (the first's at
// the section's start). So no two papers' texts or keys, and no two grams' postings, can share a
// byte, and what a search reads is bounded by the sections it reads.
//
// A gram is a trigram, three consecutive code points of a paper's folded text (search::fold of
// the stored text) packed into 63 bits, or a single code point or a pair of them (bit 63 set).
// The text's last two code points start trigrams too, filled up with kEndOfText, so that every
// place of the text starts a trigram: the places of a single or a pair are those of the trigrams
// that start with it, which lie side by side in the gram table and in the postings. Its postings
// are its places, then a directory of one entry a paper that holds it (varint paper number -
// previous - 1, the first from -1; varint size of its places). A trigram's places are the code
// point offsets where it starts, ascending, the first as it is and each later one as the distance
// from the one before, varints; a single or a pair has none of its own (its directory alone
// answers a search for it). A paper number is its place in `papers`. Varints are LEB128, at most
// 5 bytes.
//
// The sources are the files the index was made from, as the tool found them before it read them:
// kSourceEntrySize bytes for the catalogue file, then as many for each paper in the order of
// `papers`, each a u64 size in bytes and the u64 XXH64 (seed 0) of its bytes; a size of
// kNotRecorded stands for a file not recorded. An index that records no file at all may leave
// the section empty. With them the tool's check tells an index made from other files from one
// merely copied (a copy keeps the bytes, not the files' times).
//
// A stored text inflates to no more than kMaxInflation times its compressed size: the writer
// stores a text that would compress further uncompressed in zlib's stored blocks, and the reader
// takes more as damage, so that what a search inflates is bounded by the file's size.
namespace textindex::format {

inline constexpr char kMagic[8] = {'P', 'D', 'T', 'X', 'T', '\r', '\n', '\x1a'};
// Raised whenever the layout or what it holds changes.
inline constexpr std::uint32_t kVersion = 5;

// Header fields, by offset.
inline constexpr std::size_t kHeaderSize = 112;
namespace header {
inline constexpr std::size_t kMagicAt = 0;
inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kPaperCountAt = 12;
inline constexpr std::size_t kBuiltAtAt = 16;  // seconds since 1970, UTC
inline constexpr std::size_t kTextsAt = 24;    // offset, then size
inline constexpr std::size_t kPapersAt = 40;   // offset (the size follows from the count)
inline constexpr std::size_t kKeysAt = 48;     // offset, then size
inline constexpr std::size_t kGramsAt = 64;    // offset, then count
inline constexpr std::size_t kPostingsAt = 80; // offset, then size
inline constexpr std::size_t kSourcesAt = 96;  // offset, then size
} // namespace header

// A paper: i32 id, u32 text size (UTF-8 bytes of the stored text; 0 for none), u64 end of its
// key (in keys), u64 end of its compressed text (in texts), u32 length of its folded text in code
// points (where a pattern that ends in '_' must end).
inline constexpr std::size_t kPaperEntrySize = 28;
namespace paper {
inline constexpr std::size_t kIdAt = 0;
inline constexpr std::size_t kTextSizeAt = 4;
inline constexpr std::size_t kKeyEndAt = 8;
inline constexpr std::size_t kTextEndAt = 16;
inline constexpr std::size_t kFoldedLengthAt = 24;
} // namespace paper
// A gram: u64 gram, u64 end of its postings (in postings), u32 directory size, u32 paper count.
inline constexpr std::size_t kGramEntrySize = 24;
// A source: u64 size, u64 hash.
inline constexpr std::size_t kSourceEntrySize = 16;
inline constexpr std::uint64_t kNotRecorded = ~std::uint64_t{0};

// Bounds of what one paper may hold, in UTF-8 bytes: far above any paper, low enough that a
// damaged length cannot make the reader allocate without limit.
inline constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxKeyBytes = 4096;
inline constexpr std::size_t kMaxVarintBytes = 5;
// Real text compresses 2 to 4 times with zlib at the writer's level; far more is a text that
// repeats itself (stored as it is, a little larger).
inline constexpr std::size_t kMaxInflation = 8;

inline std::uint64_t trigram(char32_t a, char32_t b, char32_t c) {
    return (std::uint64_t{a} << 42) | (std::uint64_t{b} << 21) | std::uint64_t{c};
}
// Stands after a text's last code point in the trigrams of its end: past Unicode's last code
// point, so no search text holds it, and within the 21 bits of a trigram's place for one.
inline constexpr char32_t kEndOfText = 0x110000;
// The trigrams that start with a pair or a single code point: one range of the ascending grams.
inline constexpr std::uint64_t kCodePointBits = (std::uint64_t{1} << 21) - 1;
struct GramRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};
inline GramRange trigramsStartingWith(char32_t a, char32_t b) {
    const std::uint64_t first = trigram(a, b, 0);
    return {first, first | kCodePointBits};
}
inline GramRange trigramsStartingWith(char32_t a) {
    const std::uint64_t first = trigram(a, 0, 0);
    return {first, first | (kCodePointBits << 21) | kCodePointBits};
}
inline constexpr std::uint64_t kShortGram = std::uint64_t{1} << 63;
inline std::uint64_t pair(char32_t a, char32_t b) {
    return kShortGram | (std::uint64_t{a} << 21) | std::uint64_t{b};
}
inline std::uint64_t single(char32_t a) {
    return kShortGram | (std::uint64_t{1} << 42) | std::uint64_t{a};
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

// zlib, an empty text as nothing, within kMaxInflation; compress() gives nothing when it fails
// (out of memory). decompress() returns false when `packed` is not one zlib stream of exactly
// `length` bytes within kMaxInflation, with nothing after it: it never inflates past `length`.
std::string compress(std::string_view text);
bool decompress(std::string_view packed, std::size_t length, std::string& out);

// The same, asking found(size) of prefixes of `out` as it inflates (each ending with a whole
// UTF-8 sequence, growing fourfold from 16 KiB, the last the whole text): it stops at the first
// yes, the rest of the stream unread. For a search of a pattern that starts and ends with '%',
// a prefix that matches is a text that matches, and most matches stand early in a text.
enum class Inflated { Found, NotFound, Damaged };
template <typename Found>
Inflated decompressFinding(std::string_view packed, std::size_t length, std::string& out,
                           Found found);

namespace detail {
// Inflates into out[produced, target); the stream state lives in `stream` (an opaque z_stream,
// made by startInflating). False for bytes that cannot be what the paper says.
struct InflateStream;
InflateStream* startInflating(std::string_view packed);
bool inflateTo(InflateStream* stream, std::string& out, std::size_t target);
// Whether the stream ends exactly where its text does, all of `packed` taken.
bool endsThere(InflateStream* stream);
void stopInflating(InflateStream* stream);
std::size_t wholeSequences(std::string_view utf8);
} // namespace detail

template <typename Found>
Inflated decompressFinding(std::string_view packed, std::size_t length, std::string& out,
                           Found found) {
    if (length > kMaxTextBytes || length > packed.size() * kMaxInflation ||
        (length == 0) != packed.empty()) {
        return Inflated::Damaged;
    }
    out.resize(length);
    if (length == 0) {
        return found(0) ? Inflated::Found : Inflated::NotFound;
    }
    detail::InflateStream* stream = detail::startInflating(packed);
    if (stream == nullptr) {
        return Inflated::Damaged;
    }
    Inflated result = Inflated::Damaged;
    std::size_t target = std::size_t{16} << 10;
    for (;;) {
        target = target < length ? target : length;
        if (!detail::inflateTo(stream, out, target)) {
            break;
        }
        if (target == length) {
            if (detail::endsThere(stream)) {
                result = found(length) ? Inflated::Found : Inflated::NotFound;
            }
            break;
        }
        if (found(detail::wholeSequences(std::string_view(out).substr(0, target)))) {
            result = Inflated::Found;
            break;
        }
        target *= 4;
    }
    detail::stopInflating(stream);
    return result;
}

} // namespace textindex::format
