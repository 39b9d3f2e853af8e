#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The body text of benchmark paper `index` (0-based; the catalogue row of id index + 1), as
// pages of about 3,000 characters, ten pages a paper: mostly Persian papers with English terms
// among their words, one in five in English. The words follow a Zipf law over a large
// vocabulary (real words first, made-up ones in the long tail), each paper leans on words of its
// own topic and carries its own figures, so no two papers are alike. Paragraphs end in a line
// break; some Persian words carry the Arabic forms of yeh and kaf, as typed texts do. The same
// index and seed give the same text on every machine.
std::vector<std::u16string> paperPages(std::size_t index, std::uint32_t seed = 1);

// The pages joined by line breaks, as text extraction gives them.
std::u16string paperText(std::size_t index, std::uint32_t seed = 1);

} // namespace bench
