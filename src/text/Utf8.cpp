#include "text/Utf8.h"

#include "text/Utf16.h"

#include <cstdint>

namespace text {

namespace {

// The length of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(std::uint8_t lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        return 4;
    }
    return 0;
}

} // namespace

std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The payload bits of the lead byte, and the least code point each length may hold.
    static constexpr std::uint8_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const std::size_t length = sequenceLength(lead);
    if (length == 0 || s.size() - pos < length) {
        return std::nullopt;
    }
    char32_t cp = lead & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < kMinimum[length] || cp > 0x10FFFF || isSurrogate(cp)) {
        return std::nullopt;
    }
    pos += length;
    return cp;
}

void appendUtf8(std::string& out, std::u16string_view text) {
    // Sized once for the worst case (three bytes a unit), then trimmed: a byte-at-a-time append
    // costs more than the conversion itself.
    const std::size_t start = out.size();
    out.resize(start + text.size() * 3);
    char* p = out.data() + start;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            char32_t cp = c;
            if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(text[i + 1])) {
                cp = combineSurrogates(c, text[i + 1]);
                ++i;
            } else if (isSurrogate(c)) {
                cp = kReplacementCharacter;
            }
            if (cp >= 0x10000) { // two units became four bytes: still within the reserve
                *p++ = static_cast<char>(0xF0 | (cp >> 18));
                *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            } else {
                *p++ = static_cast<char>(0xE0 | (cp >> 12));
            }
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    // Sized once for the worst case (a unit a byte), then trimmed: whole papers' texts pass
    // here, and a unit-at-a-time append costs more than the decoding.
    std::u16string out(text.size(), u'\0');
    char16_t* o = out.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            *o++ = lead;
            ++i;
            continue;
        }
        // Two bytes, the most of Persian text; C0 and C1 would be overlong.
        if (lead >= 0xC2 && lead < 0xE0 && i + 1 < n &&
            (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
            *o++ = static_cast<char16_t>(((lead & 0x1F) << 6) |
                                         (static_cast<std::uint8_t>(text[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        const std::optional<char32_t> cp = decodeUtf8(text, i);
        if (!cp) {
            *o++ = kReplacementCharacter;
            // A sequence cut short by the end of the text ends the conversion.
            const std::size_t length = sequenceLength(lead);
            if (length != 0 && n - i < length) {
                break;
            }
            ++i;
        } else if (*cp >= 0x10000) { // four bytes, two units
            *o++ = static_cast<char16_t>(0xD800 + ((*cp - 0x10000) >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(*cp);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

} // namespace text
