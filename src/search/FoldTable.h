#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fold tables, generated at build time from the Unicode Character Database, and the inline
// lookups over them that the hot matching loops use.
namespace search::detail {

// BMP: kFoldStage1[high byte] picks a block; the block's entry at the low byte is the folded
// code point minus the code point, modulo 2^16, or one of the two markers below.
extern const std::uint8_t kFoldStage1[256];
extern const std::uint16_t kFoldBlocks[][256];
inline constexpr std::uint16_t kSequenceDelta = 0xFFFE; // folds to a run of code points
inline constexpr std::uint16_t kDroppedDelta = 0xFFFF;  // ignored

struct FoldSequence {
    char16_t from;
    std::uint16_t offset; // into kFoldSequences
    std::uint8_t length;
};
// Sorted by `from`.
extern const FoldSequence kFoldSequenceIndex[];
extern const std::size_t kFoldSequenceCount;
extern const char32_t kFoldSequences[];

struct AstralFold {
    char32_t from;
    char32_t to;
};
// Sorted by `from`; outside the BMP only case folding applies.
extern const AstralFold kAstralFolds[];
extern const std::size_t kAstralFoldCount;

inline std::uint16_t bmpDelta(char32_t c) {
    return kFoldBlocks[kFoldStage1[c >> 8]][c & 0xFF];
}

inline const FoldSequence& sequenceOf(char32_t c) {
    const FoldSequence* end = kFoldSequenceIndex + kFoldSequenceCount;
    return *std::lower_bound(kFoldSequenceIndex, end, c,
                             [](const FoldSequence& s, char32_t v) { return s.from < v; });
}

inline char32_t astralFold(char32_t c) {
    const AstralFold* end = kAstralFolds + kAstralFoldCount;
    const AstralFold* it = std::lower_bound(
        kAstralFolds, end, c, [](const AstralFold& f, char32_t v) { return f.from < v; });
    return it != end && it->from == c ? it->to : c;
}

// Calls sink(char32_t) for each code point that `c` compares as (none when it is ignored).
template <class Sink> inline void foldCodePoint(char32_t c, Sink&& sink) {
    if (c >= 0x10000) {
        sink(astralFold(c));
        return;
    }
    const std::uint16_t d = bmpDelta(c);
    if (d < kSequenceDelta) {
        sink(static_cast<char16_t>(c + d));
    } else if (d == kSequenceDelta) {
        const FoldSequence& s = sequenceOf(c);
        for (std::size_t i = 0; i < s.length; ++i) {
            sink(kFoldSequences[s.offset + i]);
        }
    }
}

// The code point at p, which moves past it: a surrogate pair is one code point, a lone
// surrogate stands for the code point of its own value, so that any code units can be folded.
inline char32_t nextCodePoint(const char16_t*& p, const char16_t* end) {
    char32_t c = *p++;
    if ((c & 0xFC00) == 0xD800 && p != end && (*p & 0xFC00) == 0xDC00) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    }
    return c;
}

// Folds UTF-16 text into out[0, n) and returns n; `out` only ever grows, so a buffer kept from
// one call to the next stops allocating.
inline std::size_t foldInto(std::u16string_view text, std::u32string& out) {
    if (out.size() < text.size()) {
        out.resize(text.size());
    }
    char32_t* o = out.data();
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    std::size_t n = 0;
    while (p != end) {
        char32_t c = *p++;
        const std::uint16_t d = bmpDelta(c);
        if (d < kSequenceDelta && (c & 0xF800) != 0xD800) {
            o[n++] = static_cast<char16_t>(c + d);
            continue;
        }
        if ((c & 0xF800) == 0xD800) {
            --p;
            c = nextCodePoint(p, end);
        }
        // At most one code unit went in per output so far; a run may need more room.
        const std::size_t room = n + 255 + static_cast<std::size_t>(end - p);
        if (out.size() < room) {
            out.resize(room);
            o = out.data();
        }
        foldCodePoint(c, [o, &n](char32_t f) { o[n++] = f; });
    }
    return n;
}

} // namespace search::detail
