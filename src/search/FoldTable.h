#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fold tables, generated at build time from the Unicode Character Database, and the inline
// lookups over them that the hot matching loops use.
namespace search::detail {

// BMP: kFoldStage1[high byte] picks a block, the block's entry at the low byte indexes
// kFoldResults; entry 0 means the code point stands for itself.
extern const std::uint8_t kFoldStage1[256];
extern const std::uint16_t kFoldBlocks[][256];
// A result is one code point (below 0x110000), kDropped, or a run of kFoldSequences
// (kSequenceFlag | offset << 8 | length).
extern const std::uint32_t kFoldResults[];
extern const char32_t kFoldSequences[];

struct AstralFold {
    char32_t from;
    char32_t to;
};
// Sorted by `from`; outside the BMP only case folding applies.
extern const AstralFold kAstralFolds[];
extern const std::size_t kAstralFoldCount;

inline constexpr std::uint32_t kDropped = 0xFFFFFFFF;
inline constexpr std::uint32_t kSequenceFlag = 0x80000000;

// Calls sink(char32_t) for each code point that `c` compares as (none when it is ignored).
// The sink returns false to stop early; so does this function then.
template <class Sink> inline bool foldCodePoint(char32_t c, Sink&& sink) {
    if (c < 0x10000) {
        const std::uint16_t index = kFoldBlocks[kFoldStage1[c >> 8]][c & 0xFF];
        if (index == 0) {
            return sink(c);
        }
        const std::uint32_t r = kFoldResults[index];
        if (r < 0x110000) {
            return sink(static_cast<char32_t>(r));
        }
        if (r == kDropped) {
            return true;
        }
        const char32_t* run = kFoldSequences + ((r & ~kSequenceFlag) >> 8);
        const std::uint32_t length = r & 0xFF;
        for (std::uint32_t i = 0; i < length; ++i) {
            if (!sink(run[i])) {
                return false;
            }
        }
        return true;
    }
    const AstralFold* end = kAstralFolds + kAstralFoldCount;
    const AstralFold* it = std::lower_bound(
        kAstralFolds, end, c, [](const AstralFold& f, char32_t v) { return f.from < v; });
    return sink(it != end && it->from == c ? it->to : c);
}

// Folds UTF-16 text code point by code point. A surrogate pair is one code point; a lone
// surrogate is taken as the code point of its own value, so any code units fold. Returns false
// when the sink stopped it.
template <class Sink> inline bool foldUtf16(std::u16string_view text, Sink&& sink) {
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p != end) {
        char32_t c = *p++;
        if ((c & 0xFC00) == 0xD800 && p != end && (*p & 0xFC00) == 0xDC00) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        }
        if (!foldCodePoint(c, sink)) {
            return false;
        }
    }
    return true;
}

} // namespace search::detail
