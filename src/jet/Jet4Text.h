#pragma once

// Internal to the library: Jet 4 text as stored, UTF-16LE or compressed (FF FE, then one-byte
// characters, each 00 byte switching to two-byte characters and back), decoded by the reader
// and encoded by the writer.

#include "jet/JetFormat.h"
#include "jet/Types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace jet::detail {

inline bool isCompressedText(const std::uint8_t* p, std::size_t n) {
    return n >= 2 && p[0] == kCompressedTextMark[0] && p[1] == kCompressedTextMark[1];
}

// The most characters n bytes of Jet 4 text decode to: room made once, and no more.
inline std::size_t jet4TextBound(const std::uint8_t* p, std::size_t n) {
    return isCompressedText(p, n) ? n - 2 : n / 2;
}

// Jet 4 text decoded into dst, which has room for jet4TextBound(p, n) characters; returns how
// many it wrote. Inline: the reader's loops over rows call it for every value.
inline std::size_t decodeJet4Text(const std::uint8_t* p, std::size_t n, char16_t* dst) {
    char16_t* const start = dst;
    if (isCompressedText(p, n)) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                // Eight characters at once where the next eight bytes hold no switch (no zero
                // byte: subtracting 1 from each sets no top bit that was clear).
                if (i + 8 <= n) {
                    std::uint64_t word;
                    std::memcpy(&word, p + i, 8);
                    if (((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) == 0) {
                        for (int k = 0; k < 8; ++k) {
                            dst[k] = p[i + k];
                        }
                        dst += 8;
                        i += 8;
                        continue;
                    }
                }
                *dst++ = p[i];
                ++i;
            } else if (i + 1 < n) {
                *dst++ = static_cast<char16_t>(get16(p + i));
                i += 2;
            } else {
                break;
            }
        }
        return static_cast<std::size_t>(dst - start);
    }
    const std::size_t chars = n / 2;
    if (chars == 0) {
        return 0; // an empty value may have no bytes to point at, and memcpy takes none
    }
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, p, 2 * chars); // the stored form is the machine's
    } else {
        for (std::size_t i = 0; i < chars; ++i) {
            dst[i] = static_cast<char16_t>(get16(p + 2 * i));
        }
    }
    return chars;
}

// Jet 4 text appended to out as UTF-8 in one pass, the same characters as decodeJet4Text
// gives; returns bit c set for each character c below 64 that the text holds.
std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out);
// The ways of converting runs of stored UTF-16, from the plainest: SSE2, an SSSE3 shuffle of
// eight units, AVX2 for sixteen.
enum class Utf16Path { Plain, Ssse3, Avx2 };
// The widest way this processor has (looked up once).
Utf16Path widestUtf16Path();
// appendJet4TextUtf8 taking no wider way than widest, nor one the processor lacks: the bytes
// are the same whichever is taken.
std::uint64_t appendJet4TextUtf8(const std::uint8_t* p, std::size_t n, std::string& out,
                                 Utf16Path widest);

// text in its stored form, into out: compressed when compress allows it and that is shorter.
void encodeJet4Text(std::u16string_view text, bool compress, Bytes& out);

} // namespace jet::detail
