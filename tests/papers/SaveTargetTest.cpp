#include "papers/SaveTarget.h"

#include <gtest/gtest.h>

namespace {

#ifndef _WIN32

TEST(SaveTarget, ReplacesOrAppendsTheExtensionOfTheFileNameOnly) {
    struct TargetCase {
        const char* accepted;
        const char* target;
    } const cases[] = {
        {"/home/u/Papers/Results", "/home/u/Papers/Results.pdf"},
        {"/home/u/Papers/Results.pdf", "/home/u/Papers/Results.pdf"},
        {"/home/u/Papers/Results.PDF", "/home/u/Papers/Results.pdf"},
        {"/home/u/Papers/Results.doc", "/home/u/Papers/Results.pdf"},
        {"/home/u/Papers/Part 2. Results", "/home/u/Papers/Part 2.pdf"},
        {"/home/u/Papers/Results.", "/home/u/Papers/Results.pdf"},
        {"/home/u/My.Papers/Results", "/home/u/My.Papers/Results.pdf"},
        {"/home/u/Papers/Results.pdf.pdf", "/home/u/Papers/Results.pdf.pdf"},
        {"/home/u/Papers/مقاله.نهایی", "/home/u/Papers/مقاله.pdf"},
        {"/home/u/Papers/a\\b.c\\d", "/home/u/Papers/a\\b.pdf"}, // a backslash is a name character
        {"/home/u/Papers/a:b", "/home/u/Papers/a:b.pdf"},
        {"Results", "Results.pdf"},
    };
    for (const TargetCase& c : cases) {
        EXPECT_EQ(papers::saveTarget(c.accepted).native(), c.target) << c.accepted;
    }
}

#else

TEST(SaveTarget, LastDotBackslashOrColonDecides) {
    struct TargetCase {
        const wchar_t* accepted;
        const wchar_t* target;
    } const cases[] = {
        {L"D:\\Papers\\Results", L"D:\\Papers\\Results.pdf"},
        {L"D:\\Papers\\Results.pdf", L"D:\\Papers\\Results.pdf"},
        {L"D:\\Papers\\Results.PDF", L"D:\\Papers\\Results.pdf"},
        {L"D:\\Papers\\Results.doc", L"D:\\Papers\\Results.pdf"},
        {L"D:\\Papers\\Part 2. Results", L"D:\\Papers\\Part 2.pdf"},
        {L"D:\\Papers\\Results.", L"D:\\Papers\\Results.pdf"},
        {L"D:\\My.Papers\\Results", L"D:\\My.Papers\\Results.pdf"},
        {L"D:Results", L"D:Results.pdf"},
        {L"D:\\My.Papers/Results", L"D:\\My.pdf"},        // a forward slash does not count
        {L"D:\\Papers\\a.b:c", L"D:\\Papers\\a.b:c.pdf"}, // the colon after the dot decides
        {L"D:\\Papers.x\\", L"D:\\Papers.x\\.pdf"},
        {L"\\\\server.lan\\share\\Results", L"\\\\server.lan\\share\\Results.pdf"},
        {L"Results.tar.gz", L"Results.tar.pdf"},
        {L"D:\\Papers\\مقاله.نهایی", L"D:\\Papers\\مقاله.pdf"},
    };
    for (const TargetCase& c : cases) {
        EXPECT_EQ(papers::saveTarget(c.accepted).native(), c.target);
    }
}

#endif

TEST(SaveTarget, ProposesTheFullTitle) {
    struct TitleCase {
        std::u16string_view title;
        std::u16string_view proposed;
    } const cases[] = {
        {u"", u""},
        {u"Part 2. Results", u"Part 2. Results"},
        {u"چرا؟ یک: بررسی", u"چرا؟ یک: بررسی"},
        {u"a\\b *?\"<>|", u"a\\b *?\"<>|"},
#ifdef _WIN32
        {u"Input/Output", u"Input/Output"},
#else
        {u"Input/Output // 2", u"Input-Output -- 2"},
#endif
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(papers::proposedFileName(c.title), c.proposed);
    }
}

} // namespace
