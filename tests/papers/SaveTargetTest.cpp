/*
 * Checks how a title and a name chosen in a save dialog become the path of the PDF copy.
 * proposedFileName turns the title into a legal name short enough to take ".pdf"; acceptedSaveName
 * undoes what the Windows dialog added to a typed name; copyTarget then keeps an unchanged
 * proposal whole and otherwise applies the extension rule of saveTarget. The tests are tables of
 * inputs and expected results, with separate rows or tests where Windows and POSIX names differ.
 */
#include "papers/SaveTarget.h"
#include "papers/PaperError.h"

#include <gtest/gtest.h>

namespace {

std::u16string times(std::u16string_view text, std::size_t count) {
    std::u16string repeated;
    for (std::size_t i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

#ifndef _WIN32

// The last dot of the file name and what follows it give way to ".pdf"; without a dot, ".pdf" is
// appended. So "Part 2. Results" becomes "Part 2.pdf", and of "Results.pdf.pdf" only the last
// extension is replaced. Dots in folder names do not count.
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
        // Compares the native strings, because path equality works by components and would let a
        // doubled separator pass.
        EXPECT_EQ(papers::saveTarget(c.accepted).native(), c.target) << c.accepted;
    }
}

#else

// The last dot, backslash or colon is looked up: a dot is cut off with what follows, while after
// either of the others, or with none found, ".pdf" is appended. In "D:\Papers.x\" the final
// backslash comes after the dot, so the result is "D:\Papers.x\.pdf".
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

// Forbidden characters are exchanged one for one, so the length stays: on Windows a double quote
// becomes an apostrophe and the others a hyphen, elsewhere only the slash changes. The text after
// a dot stays, since no extension rule applies yet.
TEST(SaveTarget, ProposesTheFullTitle) {
    struct TitleCase {
        std::u16string_view title;
        std::u16string_view proposed;
    } const cases[] = {
        {u"", u""},
        {u"Part 2. Results", u"Part 2. Results"},
#ifdef _WIN32
        // No Windows file name holds these, and the system dialog reads quotes as its own.
        {u"چرا؟ یک: بررسی", u"چرا؟ یک- بررسی"},
        {u"a\\b *?\"<>|", u"a-b --'---"},
        {u"Input/Output", u"Input-Output"},
#else
        {u"چرا؟ یک: بررسی", u"چرا؟ یک: بررسی"},
        {u"a\\b *?\"<>|", u"a\\b *?\"<>|"},
        {u"Input/Output // 2", u"Input-Output -- 2"},
#endif
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(papers::proposedFileName(c.title), c.proposed);
    }
}

// Each control character gives a space of its own, with no merging: "\r\n" gives two, and the run
// 7F, 85, 9F, 1B gives four. The explicit lengths keep the NUL inside the views, which would
// otherwise end before it.
TEST(SaveTarget, ControlCharactersAreProposedAsSpaces) {
    struct TitleCase {
        std::u16string_view title;
        std::u16string_view proposed;
    } const cases[] = {
        {std::u16string_view(u"notes\0", 6), u"notes "},
        {std::u16string_view(u"a\0b", 3), u"a b"},
        {u"خط\nخط", u"خط خط"},
        {u"a\tb\r\nc\x7f\u0085\u009f\x1b[2J", u"a b  c    [2J"},
        {u"\u00a0\u200c\u202b", u"\u00a0\u200c\u202b"}, // no-break space and format characters stay
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(papers::proposedFileName(c.title), c.proposed);
    }
}

// A name may hold 255 bytes of UTF-8 on Linux and 255 UTF-16 units on Windows. The proposal
// must fit with ".pdf" after it, the copy's name when it is accepted as it stands: the title cut
// between whole characters.
TEST(SaveTarget, LongTitleIsCutSoThatTheCopyOfTheProposalFits) {
    const std::u16string mim = u"مَ"; // a letter and its mark: one character of 4 bytes, 2 units
    const std::u16string smile = u"\U0001F600"; // 4 bytes, 2 units
    struct LongCase {
        const char* what;
        std::u16string title;
        std::u16string proposed;
    } const cases[] = {
        {"fits exactly", times(u"a", 251), times(u"a", 251)},
        {"one too many", times(u"a", 252), times(u"a", 251)},
        {"long text after a dot", u"Part 2. " + times(u"x", 100000),
         u"Part 2. " + times(u"x", 243)},
        {"only dots", times(u".", 300), times(u".", 251)},
#ifndef _WIN32
        {"Persian letters", times(u"ب", 200), times(u"ب", 125)},
        {"marks stay with their letters", times(mim, 100), times(mim, 62)},
        {"astral characters", times(smile, 100), times(smile, 62)},
        {"one character too long for a name", u"a" + times(u"\u0301", 300),
         u"a" + times(u"\u0301", 125)},
#else
        {"Persian letters", times(u"ب", 300), times(u"ب", 251)},
        {"marks stay with their letters", times(mim, 200), times(mim, 125)},
        {"astral characters", times(smile, 200), times(smile, 125)},
#endif
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string proposed = papers::proposedFileName(c.title);
        // Compared inside EXPECT_TRUE so that a failure prints a size and not the long strings
        // themselves.
        EXPECT_TRUE(proposed == c.proposed) << proposed.size() << " units";
        const std::filesystem::path accepted = std::filesystem::path("Papers") / proposed;
        // The name equals the proposal, so ".pdf" must be added to the whole of it, even for "Part
        // 2. xxx", where the extension rule would cut at the dot.
        EXPECT_EQ(papers::copyTarget(accepted, proposed).filename(),
                  std::filesystem::path(proposed + u".pdf"));
    }
}

// A proposal accepted as it stands is the title, saved whole; a typed name goes by the rule.
TEST(SaveTarget, ProposalKeptWholeTypedNameByTheExtensionRule) {
    struct CopyCase {
        std::u16string_view folder;
        std::u16string_view accepted; // the file name in that folder
        std::u16string_view proposed;
        std::u16string_view saved;
    } const cases[] = {
        {u"Papers", u"Version 2.0 of the Velmora Corpus", u"Version 2.0 of the Velmora Corpus",
         u"Version 2.0 of the Velmora Corpus.pdf"},
        {u"Papers", u"Part 2. Methods", u"Part 2. Methods", u"Part 2. Methods.pdf"},
        {u"Papers", u"Part 2. Results", u"Part 2. Methods", u"Part 2.pdf"},
        {u"Papers", u"copy2.txt", u"Version 2.0", u"copy2.pdf"},
        {u"Papers", u"Results.pdf", u"Results.pdf", u"Results.pdf"},
        {u"Papers", u"Results.PDF", u"Results.PDF", u"Results.pdf"},
        {u"Papers", u"Results", u"Results", u"Results.pdf"},
        {u"Papers", u"..", u"..", u"...pdf"},
        {u"Papers", u"مقاله ۲.۱ نهایی", u"مقاله ۲.۱ نهایی", u"مقاله ۲.۱ نهایی.pdf"},
        {u"My.Papers", u"Results", u"Other", u"Results.pdf"},
        {u"Papers", u"Results", u"", u"Results.pdf"},
    };
    for (const CopyCase& c : cases) {
        const std::filesystem::path folder(c.folder);
        EXPECT_EQ(papers::copyTarget(folder / std::filesystem::path(c.accepted), c.proposed),
                  folder / std::filesystem::path(c.saved))
            << std::filesystem::path(c.accepted);
    }
}

// What the system's dialog of Windows returned and what its name field held: the extension
// that the dialog added to a typed name is taken off again, so that the rule sees the name as
// typed; a name that no Windows file can hold is refused.
TEST(SaveTarget, TypedNameSeenThroughTheSystemDialog) {
    struct DialogCase {
        std::u16string_view returned;
        std::u16string_view typed;
        std::u16string_view accepted; // empty: refused
        std::u16string_view saved;    // with the proposal "Part 2. Methods"
    } const cases[] = {
        {u"Z:\\out\\copy2.txt.pdf", u"copy2.txt", u"Z:\\out\\copy2.txt", u"Z:\\out\\copy2.pdf"},
        {u"Z:\\out\\copy2.txt", u"copy2.txt", u"Z:\\out\\copy2.txt", u"Z:\\out\\copy2.pdf"},
        {u"Z:\\out\\copy2.txt.pdf", u"Z:\\out\\copy2.txt", u"Z:\\out\\copy2.txt",
         u"Z:\\out\\copy2.pdf"},
        {u"Z:\\out\\Results.pdf", u"Results", u"Z:\\out\\Results", u"Z:\\out\\Results.pdf"},
        {u"Z:\\out\\Results.pdf", u"Results.pdf", u"Z:\\out\\Results.pdf", u"Z:\\out\\Results.pdf"},
        {u"Z:\\out\\Results.PDF.pdf", u"Results.PDF", u"Z:\\out\\Results.PDF",
         u"Z:\\out\\Results.pdf"},
        {u"Z:\\out\\Part 2. Methods.pdf", u"Part 2. Methods", u"Z:\\out\\Part 2. Methods",
         u"Z:\\out\\Part 2. Methods.pdf"},
        {u"Z:\\out\\Part 2. Results.pdf", u"Part 2. Results", u"Z:\\out\\Part 2. Results",
         u"Z:\\out\\Part 2.pdf"},
        {u"Z:\\out\\xcopy2.txt.pdf", u"copy2.txt", u"Z:\\out\\xcopy2.txt.pdf",
         u"Z:\\out\\xcopy2.txt.pdf"},
        {u"Z:\\other\\e.pdf", u"Z:\\out\\a\"b\"e", u"", u""},
        {u"Z:\\out\\a.pdf", u"\"a\"", u"", u""},
        {u"Z:\\out\\a-b.pdf", u"a|b", u"", u""},
        {u"Z:\\out\\ab.pdf", u"a\tb", u"", u""},
    };
    for (const DialogCase& c : cases) {
        // Narrows unit by unit, which is enough for a trace label because the typed names in the
        // table are ASCII.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        if (c.accepted.empty()) {
            EXPECT_THROW(papers::acceptedSaveName(c.returned, c.typed), papers::PaperError);
            continue;
        }
        const std::u16string accepted = papers::acceptedSaveName(c.returned, c.typed);
        EXPECT_TRUE(accepted == c.accepted);
#ifdef _WIN32
        // A wchar_t is one UTF-16 unit on Windows, so the text is copied unit for unit. The check
        // is limited to that platform because only there do backslashes separate folders.
        const std::filesystem::path path(std::wstring(accepted.begin(), accepted.end()));
        EXPECT_EQ(papers::copyTarget(path, u"Part 2. Methods"),
                  std::filesystem::path(std::wstring(c.saved.begin(), c.saved.end())));
#endif
    }
}

} // namespace
