#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace search::test {

// Texts strung from a few pieces, the same for every run of a seed, so that near misses,
// repeats and overlaps are common; with wildcards, '%' and '_' among them.
class RandomTexts {
public:
    RandomTexts(std::span<const std::u16string_view> pieces, std::uint32_t seed)
        : m_pieces(pieces), m_seed(seed) {}

    std::u16string text(std::uint32_t maxPieces, bool wildcards) {
        std::u16string s;
        for (std::uint32_t i = next(maxPieces + 1); i > 0; --i) {
            const std::uint32_t k =
                next(static_cast<std::uint32_t>(m_pieces.size()) + (wildcards ? 4 : 0));
            s += k < m_pieces.size() ? m_pieces[k] : (k % 2 ? u"%" : u"_");
        }
        return s;
    }

private:
    std::uint32_t next(std::uint32_t n) {
        m_seed = m_seed * 1664525u + 1013904223u;
        return (m_seed >> 8) % n;
    }

    std::span<const std::u16string_view> m_pieces;
    std::uint32_t m_seed;
};

} // namespace search::test
