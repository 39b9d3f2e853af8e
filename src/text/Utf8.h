#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// UTF-8 <-> UTF-16 conversion. Unpaired surrogates and malformed UTF-8 become U+FFFD; nothing
// throws, because text from a file or a user is never trusted to be well formed.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// Appends the UTF-8 form of text to out (no allocation of a temporary).
void appendUtf8(std::string& out, std::u16string_view text);

// Appends one code point (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Decodes one code point at pos and advances pos past it; none, with pos unchanged, when the
// bytes there are not well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included). pos must be below s.size().
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos);

} // namespace text
