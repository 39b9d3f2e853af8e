#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace jet {

// Appends text stored in a single-byte Windows code page (Jet 3) as UTF-16, each byte as
// Windows reads it, the bytes the code page leaves undefined included (0x81 of 1252 is U+0081).
// Code pages without a table here are read as Windows-1252, which is what Access 97 wrote on
// western systems.
void appendCodePageText(std::uint16_t codePage, std::span<const std::uint8_t> bytes,
                        std::u16string& out);

// True when the code page has a table of its own (not the Windows-1252 fallback).
bool isKnownCodePage(std::uint16_t codePage);

} // namespace jet
