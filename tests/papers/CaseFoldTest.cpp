#include "papers/CaseFold.h"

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
        EXPECT_EQ(papers::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(papers::equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

} // namespace
