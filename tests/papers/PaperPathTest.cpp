/*
 * Checks how a paper key, whose parts are split by backslashes, becomes a PDF path below the
 * program folder's articles folder. paperPath builds the exact name and refuses keys that would
 * leave that folder. locatePaper refuses them too, but also searches the disk, ignoring letter
 * case and checking where links lead, and falls back to the exact path when nothing matches.
 * requirePaperFile then throws if no such file is there. The lookup tests build real files and
 * links in a temporary folder, which must exist before the lookup runs.
 */
#include "papers/PaperPath.h"

#include "papers/PaperError.h"

#include "FileContents.h"
#include "PersianMessage.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* folder;
    std::u16string_view key;
    const char* expected;
};

#ifndef _WIN32

TEST(PaperPath, JoinsFolderArticlesKeyAndPdfWithNativeSeparators) {
    // The extension is appended even to a key that already ends in it, and spaces, dots and letter
    // case pass through unchanged. The folder may come with or without its trailing separator;
    // neither form may double or drop one.
    const PathCase cases[] = {
        {"/opt/conf/", u"oral\\p12", "/opt/conf/articles/oral/p12.pdf"},
        {"/", u"oral\\p12", "/articles/oral/p12.pdf"},
        {"/opt/conf", u"poster\\p3", "/opt/conf/articles/poster/p3.pdf"},
        {"/opt/conf/", u"oral\\p12.pdf", "/opt/conf/articles/oral/p12.pdf.pdf"},
        {"/opt/conf/", u"oral\\ p 12 ", "/opt/conf/articles/oral/ p 12 .pdf"},
        {"/opt/conf/", u"poster\\مقاله یک", "/opt/conf/articles/poster/مقاله یک.pdf"},
        {"/opt/conf/", u"oral\\2024\\session 1\\p1",
         "/opt/conf/articles/oral/2024/session 1/p1.pdf"},
        {"/opt/conf/", u"Oral\\P12", "/opt/conf/articles/Oral/P12.pdf"},
        {"/opt/conf/", u"oral\\v1.2\\.p", "/opt/conf/articles/oral/v1.2/.p.pdf"},
        {"/opt/conf/", u"oral\\", "/opt/conf/articles/oral/.pdf"},
    };
    for (const PathCase& c : cases) {
        // native() compares the literal text; comparing path objects would treat repeated
        // separators as equal and hide a doubled one.
        EXPECT_EQ(papers::paperPath(c.folder, c.key).native(), c.expected) << c.expected;
    }
}

#else

TEST(PaperPath, JoinsFolderArticlesKeyAndPdfCharacterForCharacter) {
    struct WindowsCase {
        const wchar_t* folder;
        std::u16string_view key;
        const wchar_t* expected;
    };
    // Here the key's characters stay as given, so the forward slash in "oral/p12" survives next to
    // the backslashes added around it.
    const WindowsCase cases[] = {
        {L"E:\\", u"oral\\p12", L"E:\\articles\\oral\\p12.pdf"},
        {L"C:\\Program Files\\Conf\\", u"poster\\p3",
         L"C:\\Program Files\\Conf\\articles\\poster\\p3.pdf"},
        {L"C:\\Conf", u"oral\\p12", L"C:\\Conf\\articles\\oral\\p12.pdf"},
        {L"E:\\", u"oral\\p12.pdf", L"E:\\articles\\oral\\p12.pdf.pdf"},
        {L"E:\\", u"poster\\مقاله یک", L"E:\\articles\\poster\\مقاله یک.pdf"},
        {L"E:\\", u"oral/p12", L"E:\\articles\\oral/p12.pdf"},
    };
    for (const WindowsCase& c : cases) {
        EXPECT_EQ(papers::paperPath(c.folder, c.key).native(), c.expected);
    }
}

#endif

TEST(PaperPath, RefusesKeysThatLeaveTheArticlesFolder) {
    // Parts such as "...", ". ." and "..  " are refused like "..", even as the last part, where
    // the extension would follow. The key holding a NUL needs its explicit length of 9, since a
    // plain literal would end after "oral\p" and look harmless. On Windows a device name is
    // refused with an extension, as a folder or with a trailing space.
    const std::u16string_view refused[] = {
        u"..\\..\\x",
        u"oral\\..\\..\\x",
        u"..",
        u"oral/../../x",
        u"\\etc\\passwd",
        u"/etc/passwd",
        u"C:\\x",
        u"c:x",
        u"oral\\...\\x",
        u"oral\\. .\\x",
        u"oral\\..  ",
        std::u16string_view(u"oral\\p\0/x", 9),
#ifdef _WIN32
        u"oral\\p12:stream",
        u"oral\\CON",
        u"oral\\nul.txt",
        u"com1\\p12",
        u"oral\\Lpt9 ",
#endif
    };
    for (const std::u16string_view key : refused) {
        EXPECT_FALSE(papers::isSafePaperKey(key));
        try {
            papers::paperPath("/opt/conf/", key);
            ADD_FAILURE() << "accepted a key that leaves the articles folder";
        } catch (const papers::RefusedPaperKey& error) {
            EXPECT_EQ(error.key(), key);
            EXPECT_TRUE(testsupport::isPersianMessageNaming(error.what(), std::u16string(key)));
        }
    }
    // The near misses that must stay usable: dots beside other characters, a lone ".", and names
    // that merely resemble devices, such as COM0 and LPT10. Device names and colons are ordinary
    // file names outside Windows.
    for (const std::u16string_view key : {
             u"oral\\p..12",
             u"oral\\.\\p12",
             u"oral\\..p",
             u"oral\\...p",
             u"oral\\p12.",
             u"oral\\CONTENT",
             u"oral\\COM0",
             u"oral\\LPT10",
#ifndef _WIN32
             u"oral\\CON",
             u"oral\\nul.txt",
             u"oral\\p12:stream",
#endif
         }) {
        EXPECT_TRUE(papers::isSafePaperKey(key));
    }
}

class PaperLookup : public ::testing::Test {
protected:
    testsupport::TemporaryFolder m_scratch;
    // Appending an empty path ends the folder in a separator, the form most rows of the path tests
    // use.
    std::filesystem::path folder() const { return m_scratch.path() / ""; }
    void addPaper(const std::string& relative) { writeFile(m_scratch.path() / relative, relative); }
};

#ifndef _WIN32

TEST_F(PaperLookup, MatchesEachComponentRegardlessOfLetterCase) {
    addPaper("Articles/Oral/P12.PDF");
    addPaper("Articles/poster/Étude.pdf");
    addPaper("Articles/poster/مقاله.Pdf");
    // These two must be separate files, which takes a case-sensitive file system. The key
    // "both\Exact" matches neither exactly, so EXACT.pdf wins because "X" (0x58) sorts before "x"
    // (0x78).
    addPaper("Articles/both/exact.pdf");
    addPaper("Articles/both/EXACT.pdf");
    struct LookupCase {
        std::u16string_view key;
        const char* found; // relative to the program folder
    } const cases[] = {
        {u"oral\\p12", "Articles/Oral/P12.PDF"},
        {u"ORAL\\p12", "Articles/Oral/P12.PDF"},
        {u"oral\\\\p12", "Articles/Oral/P12.PDF"},
        {u"poster\\étude", "Articles/poster/Étude.pdf"},
        {u"POSTER\\مقاله", "Articles/poster/مقاله.Pdf"},
        {u"both\\exact", "Articles/both/exact.pdf"}, // an exact component wins
        {u"both\\Exact", "Articles/both/EXACT.pdf"}, // else the smallest name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(papers::locatePaper(folder(), c.key), m_scratch.path() / c.found) << c.found;
    }
}

TEST_F(PaperLookup, GivesTheExactPathWhenNothingMatches) {
    addPaper("articles/oral/p12.pdf");
    // Near misses in turn: no such file, no such folder, a paper used as a folder, a mere prefix
    // of a name, and a key with the extension, which looks for p12.pdf.pdf.
    for (const std::u16string_view key :
         {u"oral\\p13", u"poster\\p12", u"oral\\p12\\x", u"oral\\p1", u"oral\\p12.pdf"}) {
        EXPECT_EQ(papers::locatePaper(folder(), key), papers::paperPath(folder(), key));
    }
    // The fallback to the exact path does not extend to unsafe keys, which still throw.
    EXPECT_THROW(papers::locatePaper(folder(), u"..\\..\\oral\\p12"), papers::PaperError);
}

#endif

// Links are made where the system allows them; elsewhere (Windows without the right) the
// test skips.
bool linked(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    std::filesystem::create_directories(link.parent_path(), error);
    // A relative target is resolved from the link's own folder, as the system will do when
    // following it, while an absolute one replaces the left side of the join. The kind matters on
    // Windows, where directory links and file links differ.
    if (std::filesystem::is_directory(link.parent_path() / target)) {
        std::filesystem::create_directory_symlink(target, link, error);
    } else {
        std::filesystem::create_symlink(target, link, error);
    }
    // The link call overwrites any error from create_directories, so the result tells whether the
    // link was made; a link name already taken gives false.
    return !error;
}

TEST_F(PaperLookup, RefusesPapersWhoseLinksLeaveTheArticlesFolder) {
    namespace fs = std::filesystem;
    testsupport::TemporaryFolder elsewhere;
    writeFile(elsewhere.path() / "secret.pdf", "secret");
    // This lies in the program folder but outside articles, so a link to it must be refused as
    // well.
    writeFile(m_scratch.path() / "data.mdb", "catalogue");
    addPaper("articles/poster/p3.pdf");
    struct LinkCase {
        const char* link; // below the articles folder
        fs::path target;
        std::u16string_view key;
        bool refused;
    } const cases[] = {
        {"oral/out.pdf", elsewhere.path() / "secret.pdf", u"oral\\out", true},
        {"oral/catalogue.pdf", fs::path("..") / ".." / "data.mdb", u"oral\\catalogue", true},
        {"oral/away", elsewhere.path(), u"oral\\away\\secret", true},
        {"oral/twice.pdf", fs::path("out.pdf"), u"oral\\twice", true},
        {"oral/alias.pdf", fs::path("..") / "poster" / "p3.pdf", u"oral\\alias", false},
        {"oral/session", fs::path("..") / "poster", u"oral\\session\\p3", false},
        {"oral/gone.pdf", elsewhere.path() / "gone.pdf", u"oral\\gone", false}, // reads missing
#ifndef _WIN32
        {"oral/Case.pdf", elsewhere.path() / "secret.pdf", u"oral\\case", true},
#endif
    };
    // Links pile up from row to row, and the order matters: twice.pdf points to the out.pdf made
    // by the first row, so the refusal has to follow a chain of links. Case.pdf is reached by the
    // key "oral\case", which shows that the check covers names found by the caseless search.
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = m_scratch.path() / "articles" / c.link;
        // GTEST_SKIP returns from the whole test, so rows after the first failed link are not
        // tried.
        if (!linked(c.target, link)) {
            GTEST_SKIP() << "no symbolic link can be made here";
        }
        try {
            const fs::path paper = papers::locatePaper(folder(), c.key);
            EXPECT_FALSE(c.refused) << "accepted " << paper;
            // An accepted link keeps its own path: "oral\alias" gives articles/oral/alias.pdf, not
            // the poster/p3.pdf it leads to.
            EXPECT_EQ(paper, papers::paperPath(folder(), c.key));
        } catch (const papers::RefusedPaperKey& error) {
            EXPECT_TRUE(c.refused) << error.what();
            EXPECT_TRUE(testsupport::isPersianMessageNaming(error.what(), std::u16string(c.key)));
        }
    }
}

// The articles folder itself may be a link: the disc's folder put together from elsewhere.
TEST_F(PaperLookup, ArticlesFolderThatIsALinkKeepsItsPapers) {
    testsupport::TemporaryFolder disc;
    writeFile(disc.path() / "oral" / "p12.pdf", "paper");
    if (!linked(disc.path(), m_scratch.path() / "articles")) {
        GTEST_SKIP() << "no symbolic link can be made here";
    }
    // The paper really lies in disc, so being inside must be judged against the folder that
    // articles resolves to, not its written path.
    EXPECT_EQ(papers::locatePaper(folder(), u"oral\\p12"),
              papers::paperPath(folder(), u"oral\\p12"));
}

TEST_F(PaperLookup, MissingPaperIsReportedNamingTheFile) {
    addPaper("articles/oral/p12.pdf");
    // A directory with a paper's name must be reported as missing, so existence alone is not
    // enough.
    std::filesystem::create_directories(m_scratch.path() / "articles/oral/folder.pdf");
    EXPECT_NO_THROW(papers::requirePaperFile(papers::locatePaper(folder(), u"oral\\P12")));
    for (const std::u16string_view key : {u"oral\\p13", u"oral\\folder", u"oral\\p12.pdf\\x"}) {
        // Kept outside the try block because looking up a missing paper must not throw; the report
        // is requirePaperFile's task.
        const std::filesystem::path paper = papers::locatePaper(folder(), key);
        try {
            papers::requirePaperFile(paper);
            ADD_FAILURE() << "no report for " << paper;
        } catch (const papers::PaperError& error) {
            EXPECT_TRUE(testsupport::isPersianMessageNaming(error.what(), paper));
            EXPECT_EQ(error.file(), paper);
        }
    }
}

} // namespace
