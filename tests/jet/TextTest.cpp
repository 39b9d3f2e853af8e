#include "jet/Text.h"

#include <gtest/gtest.h>

TEST(Text, Utf8RoundTripKeepsPersianAndAstralCharacters) {
    const std::u16string text = u"مقاله \U0001F600 é";
    EXPECT_EQ(jet::fromUtf8(jet::toUtf8(text)), text);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(jet::fromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(jet::fromUtf8("\xE0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(jet::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
