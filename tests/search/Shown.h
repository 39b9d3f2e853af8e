#pragma once

#include "text/Utf16.h"
#include "text/Utf8.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace search::test {

// Readable traces: UTF-8, with lone surrogates and control characters as \uXXXX.
inline std::string shown(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && out.size() < 200; ++i) {
        char32_t c = s[i];
        if (text::isHighSurrogate(c) && i + 1 < s.size() && text::isLowSurrogate(s[i + 1])) {
            c = text::combineSurrogates(c, s[++i]);
        } else if (text::isSurrogate(c) || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
            continue;
        }
        text::appendUtf8(out, c);
    }
    return out;
}

} // namespace search::test
