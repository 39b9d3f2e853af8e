// On Windows (and under Wine, whose code page tables are Microsoft's): every byte of every code
// page with a table of its own reads as the system's own conversion reads it.

#include "jet/CodePages.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

TEST(ReaderCodePagesOnWindows, EveryByteReadsAsMultiByteToWideCharReadsIt) {
    for (const std::uint16_t codePage :
         {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(jet::isKnownCodePage(codePage));
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            wchar_t system = 0;
            ASSERT_EQ(MultiByteToWideChar(codePage, 0, &byte, 1, &system, 1), 1);
            const std::uint8_t bytes[] = {static_cast<std::uint8_t>(b)};
            std::u16string ours;
            jet::appendCodePageText(codePage, bytes, ours);
            EXPECT_EQ(ours, std::u16string(1, static_cast<char16_t>(system))) << "byte " << b;
        }
    }
}
#endif
