#pragma once

#include <cstdint>
#include <span>

namespace jet {

// RC4 keystream applied in place. Jet masks the header page's fixed region with the key
// C7 DA 39 6B, and masks every page with the database key when that key is not zero.
void rc4Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> data);

inline constexpr std::uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

} // namespace jet
