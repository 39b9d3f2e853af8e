#include "jet/Jet4Text.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
// The SSSE3 shuffle, for the processors that have it (looked at when the program runs).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#include <tmmintrin.h>
#define PAPERDESK_JET_SHUFFLE 1
#endif
#endif

namespace jet::detail {

namespace {

// Writes UTF-16 code units as UTF-8, pairing surrogates as appendUtf8 does: a surrogate
// without its partner becomes U+FFFD.
class Utf8Writer {
public:
    explicit Utf8Writer(char* p) : m_p(p) {}

    [[gnu::always_inline]] void unit(char16_t c) {
        if (c < 0x800 && m_high == 0) {
            // One or two bytes, without a branch on which: text mixes ASCII spaces and
            // letters of other scripts word by word. The second byte is written either way;
            // there is always room for it.
            const bool two = c >= 0x80;
            m_seen |= (std::uint64_t{1} << (c & 63)) & (c < 64 ? ~std::uint64_t{0} : 0);
            m_p[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
            m_p[1] = static_cast<char>(0x80 | (c & 0x3F));
            m_p += two ? 2 : 1;
            return;
        }
        other(c);
    }

#if defined(__SSE2__)
    // Sixteen ASCII bytes at once where the next sixteen are ASCII other than zero (no
    // switch); false otherwise.
    bool ascii16(const std::uint8_t* s) {
        if (m_high != 0) {
            return false;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i zero = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, zero))) != 0) {
            return false;
        }
        // The bytes below 64 (top two bits clear): spaces at once, the others one by one.
        unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))), zero)));
        if (low != 0) {
            const unsigned spaces =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
            m_seen |= spaces != 0 ? std::uint64_t{1} << ' ' : 0;
            low &= ~spaces;
            while (low != 0) {
                m_seen |= std::uint64_t{1} << s[std::countr_zero(low)];
                low &= low - 1;
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_p), bytes);
        m_p += 16;
        return true;
    }
#endif

    // Eight ASCII bytes at once where the next eight are ASCII; false otherwise.
    bool ascii8(const std::uint8_t* s) {
        if (m_high != 0) {
            return false;
        }
        std::uint64_t word;
        std::memcpy(&word, s, 8);
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        // No byte with its top bit set, and (adding 7F to each) no zero byte.
        if ((word & kHigh) != 0 || ((word + 0x7F7F7F7F7F7F7F7Full) & kHigh) != kHigh) {
            return false;
        }
        // The bytes below 64 (top two bits clear), mostly spaces, looked at one by one.
        std::uint64_t low = ~(word | (word << 1)) & kHigh;
        while (low != 0) {
            const int bit = std::countr_zero(low);
            m_seen |= std::uint64_t{1}
                      << s[std::endian::native == std::endian::little ? bit / 8 : 7 - bit / 8];
            low &= low - 1;
        }
        std::memcpy(m_p, s, 8);
        m_p += 8;
        return true;
    }

    char* finish() {
        if (m_high != 0) {
            m_high = 0;
            replacement();
        }
        return m_p;
    }

    // Bit c set for each character c below 64 written.
    std::uint64_t seen() const {
        return m_seen;
    }

    // Where the next byte goes; a caller that wrote up to p itself, with no surrogate
    // pending, moves the writer on.
    char* position() const {
        return m_p;
    }
    void moveTo(char* p, std::uint64_t seen) {
        m_p = p;
        m_seen |= seen;
    }

private:
    [[gnu::noinline]] void other(char16_t c) {
        if (m_high != 0) {
            const char16_t high = m_high;
            m_high = 0;
            if (c >= 0xDC00 && c <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((char32_t(high) - 0xD800) << 10) + (c - 0xDC00);
                *m_p++ = static_cast<char>(0xF0 | (cp >> 18));
                *m_p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *m_p++ = static_cast<char>(0x80 | (cp & 0x3F));
                return;
            }
            replacement();
        }
        if (c < 0x80) {
            m_seen |= c < 64 ? std::uint64_t{1} << c : 0;
            *m_p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *m_p++ = static_cast<char>(0xC0 | (c >> 6));
            *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            m_high = c;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            replacement();
        } else {
            *m_p++ = static_cast<char>(0xE0 | (c >> 12));
            *m_p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *m_p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    void replacement() {
        *m_p++ = static_cast<char>(0xEF);
        *m_p++ = static_cast<char>(0xBF);
        *m_p++ = static_cast<char>(0xBD);
    }

    char* m_p;
    char16_t m_high = 0;
    std::uint64_t m_seen = 0;
};

#if defined(__SSE2__)

// Where each of eight units goes in a block's UTF-8, by which of them are ASCII (bit k for unit
// k): one byte for those, two for the others.
struct BlockPlaces {
    std::uint8_t at[8];
    std::uint8_t size;
};
constexpr std::array<BlockPlaces, 256> kBlockPlaces = [] {
    std::array<BlockPlaces, 256> places{};
    for (unsigned ascii = 0; ascii < 256; ++ascii) {
        std::uint8_t at = 0;
        for (unsigned k = 0; k < 8; ++k) {
            places[ascii].at[k] = at;
            at = static_cast<std::uint8_t>(at + ((ascii >> k) & 1 ? 1 : 2));
        }
        places[ascii].size = at;
    }
    return places;
}();

// Eight units' UTF-8 forms side by side, two bytes a unit: the lead byte low and the
// continuation high, or an ASCII unit itself (high byte zero).
struct BlockForms {
    __m128i forms;
    unsigned asciiLanes; // bit k set when unit k is ASCII
};

// The forms of eight UTF-16 units when all of them are below U+0800 (one or two bytes each,
// which is all of Persian, Arabic and Latin text), seen given the characters below 64 of the
// lanes set in lanes; false, and nothing given, otherwise.
inline bool blockForms(__m128i units, BlockForms& block, std::uint64_t& seen,
                       unsigned lanes = 0xFF) {
    const __m128i zero = _mm_setzero_si128();
    const auto lanesWhereZero = [&](short mask) {
        return _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(mask)), zero);
    };
    if (_mm_movemask_epi8(lanesWhereZero(static_cast<short>(0xF800))) != 0xFFFF) {
        return false;
    }
    // In memory, the lead byte 0xC0 | c >> 6 and then the continuation byte 0x80 | (c & 0x3F).
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
    const __m128i trail =
        _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i twoByte = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
    const __m128i ascii = lanesWhereZero(static_cast<short>(0xFF80));
    block.asciiLanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero)));
    if (block.asciiLanes == 0) {
        block.forms = twoByte;
        return true;
    }
    block.forms = _mm_or_si128(_mm_and_si128(ascii, units), _mm_andnot_si128(ascii, twoByte));
    // Below 64 means ASCII, whose form is the character itself. Most are spaces, told at once.
    unsigned low = lanes & static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_packs_epi16(lanesWhereZero(static_cast<short>(0xFFC0)), zero)));
    if (low != 0) {
        const unsigned spaces = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(units, _mm_set1_epi16(' ')), zero)));
        seen |= (low & spaces) != 0 ? std::uint64_t{1} << ' ' : 0;
        low &= ~spaces;
    }
    if (low != 0) {
        alignas(16) std::uint16_t forms[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(forms), block.forms);
        while (low != 0) {
            seen |= std::uint64_t{1} << forms[std::countr_zero(low)];
            low &= low - 1;
        }
    }
    return true;
}

// Eight stored units at p as UTF-8 at d when all of them are below U+0800: returns true, d
// moved past the bytes written (at most 16, with no more than 16 bytes of room needed) and
// seen given the characters below 64. Otherwise returns false and writes nothing. Each unit's
// form is stored at its place, in order, so that an ASCII unit's second byte is overwritten by
// the next unit's first.
inline bool twoByteBlock(const std::uint8_t* p, char*& d, std::uint64_t& seen) {
    BlockForms block;
    if (!blockForms(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), block, seen)) {
        return false;
    }
    if (block.asciiLanes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), block.forms);
        d += 16;
        return true;
    }
    // Written out for each unit: the stores need no loop, nor the forms a trip through memory.
    const BlockPlaces& places = kBlockPlaces[block.asciiLanes];
    [&]<int... K>(std::integer_sequence<int, K...>) {
        const auto put = [&](int k, int form) {
            const auto bytes = static_cast<std::uint16_t>(form);
            std::memcpy(d + places.at[k], &bytes, 2);
        };
        (put(K, _mm_extract_epi16(block.forms, K)), ...);
    }
    (std::make_integer_sequence<int, 8>{});
    d += places.size;
    return true;
}

#if defined(PAPERDESK_JET_SHUFFLE)

// For each pattern of ASCII units, the bytes of the forms that make the block's UTF-8, in
// order (0x80: none, past its end).
struct BlockShuffle {
    alignas(16) std::uint8_t from[16];
};
constexpr std::array<BlockShuffle, 256> kBlockShuffles = [] {
    std::array<BlockShuffle, 256> shuffles{};
    for (unsigned ascii = 0; ascii < 256; ++ascii) {
        unsigned at = 0;
        for (unsigned k = 0; k < 8; ++k) {
            shuffles[ascii].from[at++] = static_cast<std::uint8_t>(2 * k);
            if (((ascii >> k) & 1) == 0) {
                shuffles[ascii].from[at++] = static_cast<std::uint8_t>(2 * k + 1);
            }
        }
        while (at < 16) {
            shuffles[ascii].from[at++] = 0x80;
        }
    }
    return shuffles;
}();

// twoByteBlock with SSSE3: the forms packed by one shuffle and stored at once.
[[gnu::target("ssse3")]] inline bool shuffledBlock(const std::uint8_t* p, char*& d,
                                                   std::uint64_t& seen) {
    BlockForms block;
    if (!blockForms(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), block, seen)) {
        return false;
    }
    const __m128i order =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[block.asciiLanes].from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(block.forms, order));
    d += kBlockPlaces[block.asciiLanes].size;
    return true;
}

// For a text's last units, fewer than eight: the shuffle that moves the last `left` units of
// the sixteen bytes before the text's end to its first lanes, zeros after them.
constexpr std::array<BlockShuffle, 8> kTailShifts = [] {
    std::array<BlockShuffle, 8> shifts{};
    for (unsigned left = 0; left < 8; ++left) {
        for (unsigned at = 0; at < 16; ++at) {
            shifts[left].from[at] =
                static_cast<std::uint8_t>(at < 2 * left ? 16 - 2 * left + at : 0x80);
        }
    }
    return shifts;
}();

// The last `left` units (1 to 7) of a text of eight or more that ends at end, as shuffledBlock
// does a block: the bytes before them are the text's own, so the load stays within it. The
// zeros after them are ASCII, each its one byte, past those of the units.
[[gnu::target("ssse3")]] inline bool shuffledTail(const std::uint8_t* end, std::size_t left,
                                                  char*& d, std::uint64_t& seen) {
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i units = _mm_shuffle_epi8(
        last, _mm_load_si128(reinterpret_cast<const __m128i*>(kTailShifts[left].from)));
    BlockForms block;
    if (!blockForms(units, block, seen, (1u << left) - 1)) {
        return false;
    }
    const __m128i order =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[block.asciiLanes].from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(block.forms, order));
    d += kBlockPlaces[block.asciiLanes].at[left];
    return true;
}

// Sixteen stored units at p as UTF-8 at d when all of them are below U+0800, with AVX2: the work
// of two shuffled blocks in one, each half of the register packed by its own pattern. Returns
// false and writes nothing otherwise.
// The units whose lanes are set in where: bits 0 to 7 for the first eight, 16 to 23 for the others
// (packing stays within each half of the register).
[[gnu::target("avx2")]] inline unsigned wideLanes(__m256i where) {
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_packs_epi16(where, _mm256_setzero_si256())));
}
[[gnu::target("avx2")]] inline unsigned wideLanesWhereZero(__m256i units, short mask) {
    return wideLanes(_mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(mask)),
                                        _mm256_setzero_si256()));
}

[[gnu::target("avx2")]] inline bool wideBlock(const std::uint8_t* p, char*& d,
                                              std::uint64_t& seen) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i zero = _mm256_setzero_si256();
    if (wideLanesWhereZero(units, static_cast<short>(0xF800)) != 0x00FF00FFu) {
        return false;
    }
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(units, 6), _mm256_set1_epi16(0xC0));
    const __m256i trail =
        _mm256_or_si256(_mm256_and_si256(units, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i twoByte = _mm256_or_si256(lead, _mm256_slli_epi16(trail, 8));
    const __m256i ascii = _mm256_cmpeq_epi16(
        _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    const unsigned asciiLanes = wideLanes(ascii);
    const __m256i forms = _mm256_blendv_epi8(twoByte, units, ascii);
    unsigned low = wideLanesWhereZero(units, static_cast<short>(0xFFC0));
    if (low != 0) {
        const unsigned spaces = wideLanes(_mm256_cmpeq_epi16(units, _mm256_set1_epi16(' ')));
        seen |= (low & spaces) != 0 ? std::uint64_t{1} << ' ' : 0;
        low &= ~spaces;
    }
    if (low != 0) {
        alignas(32) std::uint16_t each[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(each), forms);
        while (low != 0) {
            const int bit = std::countr_zero(low);
            seen |= std::uint64_t{1} << each[bit < 16 ? bit : bit - 8];
            low &= low - 1;
        }
    }
    const unsigned first = asciiLanes & 0xFF;
    const unsigned second = (asciiLanes >> 16) & 0xFF;
    const __m256i order = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[first].from))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kBlockShuffles[second].from)), 1);
    const __m256i packed = _mm256_shuffle_epi8(forms, order);
    const unsigned firstSize = kBlockPlaces[first].size;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + firstSize),
                     _mm256_extracti128_si256(packed, 1));
    d += firstSize + kBlockPlaces[second].size;
    return true;
}

#endif

#endif

using BlockWriter = bool (*)(const std::uint8_t*, char*&, std::uint64_t&);
using TailWriter = bool (*)(const std::uint8_t*, std::size_t, char*&, std::uint64_t&);

// Stored UTF-16 as UTF-8 at d up to the first surrogate, sixteen units at a time where Wide
// takes them, eight where Block does, the last ones of a text by Tail; returns the units done
// and moves d past their bytes. In locals: stores through a char pointer could alias a
// writer's members, which would then be reloaded for every byte.
template <BlockWriter Block, TailWriter Tail = nullptr, BlockWriter Wide = nullptr>
[[gnu::always_inline]] inline std::size_t utf16Run(const std::uint8_t* p, std::size_t chars,
                                                   char*& out, std::uint64_t& seenOut) {
    char* d = out;
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i < chars; ++i) {
        if constexpr (Wide != nullptr) {
            if (i + 16 <= chars && Wide(p + 2 * i, d, seen)) {
                i += 15;
                continue;
            }
        }
        if constexpr (Block != nullptr) {
            if (i + 8 <= chars) {
                if (Block(p + 2 * i, d, seen)) {
                    i += 7;
                    continue;
                }
            } else if constexpr (Tail != nullptr) {
                if (chars >= 8 && Tail(p + 2 * chars, chars - i, d, seen)) {
                    i = chars;
                    break;
                }
            }
        }
        const char16_t c = static_cast<char16_t>(get16(p + 2 * i));
        if (c < 0x800) {
            const bool two = c >= 0x80;
            seen |= (std::uint64_t{1} << (c & 63)) & (c < 64 ? ~std::uint64_t{0} : 0);
            d[0] = static_cast<char>(two ? 0xC0 | (c >> 6) : c);
            d[1] = static_cast<char>(0x80 | (c & 0x3F));
            d += two ? 2 : 1;
        } else if (c < 0xD800 || c > 0xDFFF) {
            d[0] = static_cast<char>(0xE0 | (c >> 12));
            d[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            d[2] = static_cast<char>(0x80 | (c & 0x3F));
            d += 3;
        } else {
            break;
        }
    }
    out = d;
    seenOut |= seen;
    return i;
}

#if defined(__SSE2__)
constexpr BlockWriter kPlainBlock = twoByteBlock;
#else
constexpr BlockWriter kPlainBlock = nullptr;
#endif

std::size_t utf16RunPlain(const std::uint8_t* p, std::size_t chars, char*& d, std::uint64_t& seen) {
    return utf16Run<kPlainBlock>(p, chars, d, seen);
}

#if defined(PAPERDESK_JET_SHUFFLE)
[[gnu::target("ssse3"), gnu::flatten]] std::size_t
utf16RunShuffled(const std::uint8_t* p, std::size_t chars, char*& d, std::uint64_t& seen) {
    return utf16Run<shuffledBlock, shuffledTail>(p, chars, d, seen);
}

[[gnu::target("avx2"), gnu::flatten]] std::size_t
utf16RunWide(const std::uint8_t* p, std::size_t chars, char*& d, std::uint64_t& seen) {
    return utf16Run<shuffledBlock, shuffledTail, wideBlock>(p, chars, d, seen);
}
#endif

} // namespace

Utf16Path widestUtf16Path() {
#if defined(PAPERDESK_JET_SHUFFLE)
    static const Utf16Path widest = __builtin_cpu_supports("avx2")    ? Utf16Path::Avx2
                                    : __builtin_cpu_supports("ssse3") ? Utf16Path::Ssse3
                                                                      : Utf16Path::Plain;
    return widest;
#else
    return Utf16Path::Plain;
#endif
}

std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out) {
    return appendJet4TextUtf8(p, n, out, Utf16Path::Avx2);
}

std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out,
                                 [[maybe_unused]] Utf16Path widest) {
    // A stored byte gives at most two UTF-8 bytes, and a two-byte unit at most three; the
    // sixteen bytes more are room for the last store of sixteen at once.
    const std::size_t base = out.size();
    out.resize(base + 2 * n + 16);
    Utf8Writer w(out.data() + base);
    if (isCompressedText(p, n)) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
#if defined(__SSE2__)
            if (compressed && i + 16 <= n && w.ascii16(p + i)) {
                i += 16; // sixteen ASCII characters hold no switch either
                continue;
            }
#endif
            if (compressed && i + 8 <= n && w.ascii8(p + i)) {
                i += 8;
            } else if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                w.unit(p[i]);
                ++i;
            } else if (i + 1 < n) {
                w.unit(static_cast<char16_t>(get16(p + i)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        const std::size_t chars = n / 2;
        char* d = w.position();
        std::uint64_t seen = 0;
#if defined(PAPERDESK_JET_SHUFFLE)
        const Utf16Path path = std::min(widest, widestUtf16Path());
        std::size_t i = path == Utf16Path::Avx2    ? utf16RunWide(p, chars, d, seen)
                        : path == Utf16Path::Ssse3 ? utf16RunShuffled(p, chars, d, seen)
                                                   : utf16RunPlain(p, chars, d, seen);
#else
        std::size_t i = utf16RunPlain(p, chars, d, seen);
#endif
        w.moveTo(d, seen);
        for (; i < chars; ++i) {
            w.unit(static_cast<char16_t>(get16(p + 2 * i)));
        }
    }
    out.resize(static_cast<std::size_t>(w.finish() - out.data()));
    return w.seen();
}

// A character whose low byte is 0 would read as a switch, so text holding one is never
// compressed.
void encodeJet4Text(std::u16string_view text, bool compress, Bytes& out) {
    out.clear();
    bool compressible = compress && !text.empty();
    std::size_t compressedSize = 2;
    if (compressible) {
        bool single = true;
        for (char16_t c : text) {
            if ((c & 0xFF) == 0) {
                compressible = false;
                break;
            }
            const bool wantSingle = c < 0x100;
            if (wantSingle != single) {
                ++compressedSize;
                single = wantSingle;
            }
            compressedSize += wantSingle ? 1 : 2;
        }
    }
    if (compressible && compressedSize < 2 * text.size()) {
        out.resize(compressedSize);
        std::uint8_t* p = out.data();
        *p++ = kCompressedTextMark[0];
        *p++ = kCompressedTextMark[1];
        bool single = true;
        for (char16_t c : text) {
            const bool wantSingle = c < 0x100;
            if (wantSingle != single) {
                *p++ = 0;
                single = wantSingle;
            }
            *p++ = static_cast<std::uint8_t>(c);
            if (!wantSingle) {
                *p++ = static_cast<std::uint8_t>(c >> 8);
            }
        }
        return;
    }
    out.resize(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(text[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
}

} // namespace jet::detail
