#include "jet/Jet4Text.h"

#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jet::detail {

namespace {

// Writes UTF-16 code units as UTF-8, pairing surrogates as appendUtf8 does: a surrogate
// without its partner becomes U+FFFD.
class Utf8Writer {
public:
    explicit Utf8Writer(char* p) : m_p(p) {}

    void unit(char16_t c) {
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
    std::uint64_t seen() const { return m_seen; }

    // Where the next byte goes; a caller that wrote up to p itself, with no surrogate
    // pending, moves the writer on.
    char* position() const { return m_p; }
    void moveTo(char* p, std::uint64_t seen) {
        m_p = p;
        m_seen |= seen;
    }

private:
    void other(char16_t c) {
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

// Eight stored UTF-16 units at p as UTF-8 at d when all of them are below U+0800 (one or two
// bytes each, which is all of Persian, Arabic and Latin text): returns true, d moved past the
// bytes written (at most 16, with no more than 16 bytes of room needed) and seen given the
// characters below 64. Otherwise returns false and writes nothing. The two-byte forms of all
// eight are made side by side; each unit's form is stored at its place, in order, so that an
// ASCII unit's second byte is overwritten by the next unit's first.
bool twoByteBlock(const std::uint8_t* p, char*& d, std::uint64_t& seen) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    const auto lanesWhereZero = [&](short mask) {
        return _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(mask)), zero);
    };
    if (_mm_movemask_epi8(lanesWhereZero(static_cast<short>(0xF800))) != 0xFFFF) {
        return false;
    }
    // The lead byte 0xC0 | c >> 6 low, the continuation byte 0x80 | (c & 0x3F) high: in
    // memory, the two in order.
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
    const __m128i trail =
        _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i twoByte = _mm_or_si128(lead, _mm_slli_epi16(trail, 8));
    const __m128i ascii = lanesWhereZero(static_cast<short>(0xFF80));
    const unsigned asciiLanes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero)));
    if (asciiLanes == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), twoByte);
        d += 16;
        return true;
    }
    const __m128i formsV =
        _mm_or_si128(_mm_and_si128(ascii, units), _mm_andnot_si128(ascii, twoByte));
    alignas(16) std::uint16_t forms[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(forms), formsV);
    // Below 64 means ASCII, whose form is the character itself.
    unsigned low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(lanesWhereZero(static_cast<short>(0xFFC0)), zero)));
    while (low != 0) {
        seen |= std::uint64_t{1} << forms[std::countr_zero(low)];
        low &= low - 1;
    }
    // Written out for each unit: the stores need no loop, nor the forms a trip through memory.
    const BlockPlaces& places = kBlockPlaces[asciiLanes];
    [&]<int... K>(std::integer_sequence<int, K...>) {
        const auto put = [&](int k, int form) {
            const auto bytes = static_cast<std::uint16_t>(form);
            std::memcpy(d + places.at[k], &bytes, 2);
        };
        (put(K, _mm_extract_epi16(formsV, K)), ...);
    }
    (std::make_integer_sequence<int, 8>{});
    d += places.size;
    return true;
}

#endif

} // namespace

std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out) {
    // A stored byte gives at most two UTF-8 bytes, and a two-byte unit at most three.
    const std::size_t base = out.size();
    out.resize(base + 2 * n + 3);
    Utf8Writer w(out.data() + base);
    if (isCompressedText(p, n)) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (compressed && i + 8 <= n && w.ascii8(p + i)) {
                i += 8; // eight ASCII characters hold no switch either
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
        // Up to the first surrogate, in locals: stores through a char pointer could alias
        // the writer's members, which would then be reloaded for every byte.
        const std::size_t chars = n / 2;
        char* d = w.position();
        std::uint64_t seen = 0;
        std::size_t i = 0;
        for (; i < chars; ++i) {
#if defined(__SSE2__)
            if (i + 8 <= chars) {
                if (twoByteBlock(p + 2 * i, d, seen)) {
                    i += 7;
                    continue;
                }
            }
#endif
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
