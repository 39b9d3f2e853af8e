#include "text/CaseFold.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseFold, ComparesUtf8NamesUnderUnicodeSimpleCaseFolding) {
    struct FoldCase {
        const char* a;
        const char* b;
        bool equal;
    } const cases[] = {
        {"P12.PDF", "p12.pdf", true},
        {"Étude", "étude", true},
        {"ΣΑΣ", "σας", true},               // both sigmas fold alike
        {"\u212A", "k", true},              // Kelvin sign
        {"\U00010400", "\U00010428", true}, // Deseret, outside the BMP
        {"مقاله", "مقاله", true},
        {"مقاله", "مقالة", false},    // letter variants are different names
        {"straße", "STRASSE", false}, // full folding is not simple folding
        {"p12", "p12 ", false},
        {"\xff", "\xff", true},
        {"\xffP", "\xffp", false}, // undecodable names only equal themselves
        {"\xC0\xAF", "/", false},  // an overlong form is not a slash
        {"\xC3", "\xC3\xA9", false},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(text::equalsUnderCaseFolding(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(text::equalsUnderCaseFolding(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

// Jet's names: the capitals of Latin-1 only, one unit against one.
TEST(CaseFold, ComparesJetNamesUnderLatin1LetterCase) {
    struct NameCase {
        std::u16string_view a;
        std::u16string_view b;
        bool equal;
    } const cases[] = {
        {u"MSysObjects", u"msysobjects", true},
        {u"ÉTUDE", u"étude", true},
        {u"Þorn", u"þorn", true},
        {u"×", u"÷", false}, // U+00D7 is no letter, and U+00F7 not its small form
        {u"Ÿ", u"ÿ", false}, // the capital is outside Latin-1
        {u"ΣΑΣ", u"σας", false},
        {u"K", u"k", false},
        {u"straße", u"STRASSE", false},
        {u"id", u"id ", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(text::equalsIgnoringLatin1Case(c.a, c.b), c.equal) << text::toUtf8(c.a);
        EXPECT_EQ(text::equalsIgnoringLatin1Case(c.b, c.a), c.equal) << text::toUtf8(c.b);
    }
}

} // namespace
