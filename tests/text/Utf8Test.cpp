#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <optional>

TEST(Text, Utf8RoundTripKeepsPersianAndAstralCharacters) {
    const std::u16string original = u"مقاله \U0001F600 é";
    EXPECT_EQ(text::fromUtf8(text::toUtf8(original)), original);
}

TEST(Text, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(text::fromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(text::fromUtf8("\xE0\x80\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(text::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Each way a byte sequence can fail, and what the conversion makes of it: one U+FFFD for the
// byte that starts it, the rest read anew; a sequence the end cuts short ends the text.
TEST(Text, MalformedSequencesBecomeOneReplacementEachAndTheRestIsReadAnew) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    } const cases[] = {
        {"\x80x", u"\uFFFDx"},                                       // a continuation byte alone
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}, // no five-byte forms
        {"\xC3x\xC3\xA9", u"\uFFFDx\u00E9"}, // a lead byte without its continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong
        {"\xC1\xBF\xC2\x80\xDF\xBF", u"\uFFFD\uFFFD\u0080\u07FF"}, // the two-byte range's ends
        {"\xED\xA0\x80!", u"\uFFFD\uFFFD\uFFFD!"},                 // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},         // past U+10FFFF
        {"\xF0\x9F\x98\x80", u"\U0001F600"},                       // four bytes, a surrogate pair
        {"\xF0\x9F\x98", u"\uFFFD"},                               // cut short by the end
        {"ab\xE2\x82", u"ab\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::fromUtf8(c.utf8), c.utf16) << text::toUtf8(c.utf16);
    }
}

TEST(Text, DecodeUtf8ReadsOneWellFormedCodePointOrNothing) {
    struct Case {
        std::string_view utf8;
        std::optional<char32_t> decoded;
        std::size_t next;
    } const cases[] = {
        {"a", U'a', 1},
        {"\xD9\x85", U'\u0645', 2},
        {"\xE2\x82\xAC", U'\u20AC', 3},
        {"\xF0\x90\x90\x80", U'\U00010400', 4},
        {"\xC1\xBF", std::nullopt, 0},
        {"\xE0\x9F\xBF", std::nullopt, 0},
        {"\xED\xBF\xBF", std::nullopt, 0},
        {"\xF4\x90\x80\x80", std::nullopt, 0},
        {"\xE2\x82", std::nullopt, 0},
        {"\xE2\x41\xAC", std::nullopt, 0},
        {"\xFF", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(text::decodeUtf8(c.utf8, pos), c.decoded) << c.utf8;
        EXPECT_EQ(pos, c.next) << c.utf8;
    }
}
