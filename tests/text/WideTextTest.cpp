#ifdef _WIN32

#include "text/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(WideText, ConvertsBothWaysAsWindowsNamesAreHeld) {
    EXPECT_EQ(text::toWide("مقاله \xF0\x9F\x98\x80.pdf"), L"مقاله \U0001F600.pdf");
    EXPECT_EQ(text::fromWide(L"مقاله \U0001F600.pdf"), "مقاله \xF0\x9F\x98\x80.pdf");
    EXPECT_EQ(text::fromWide(std::wstring(1, wchar_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(text::toWide(""), L"");
}

TEST(WideText, ErrorMessagesLoseTheirFullStopAndLineEnd) {
    const std::string message = text::windowsErrorMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.back(), '.');
    EXPECT_NE(message.back(), '\n');
    EXPECT_EQ(text::windowsErrorMessage(0x2000FFFF), "");
}

#endif
