#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace papers {

// Decodes one code point at pos and advances pos past it; none, with pos unchanged, when the
// bytes there are not well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included). pos must be below s.size().
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& pos);

} // namespace papers
