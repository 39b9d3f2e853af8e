// Paper files on Windows itself: drive roots, wide (UTF-16) names, the shell call as the paper
// actions make it, and a copy that cannot be put in place.
#ifdef _WIN32

#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "papers/SafeCopy.h"
#include "papers/SaveTarget.h"
#include "papers/ShellOpen.h"

#include "../support/ScratchDrive.h"
#include "FileContents.h"
#include "PersianMessage.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::set<std::wstring> namesIn(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().native());
    }
    return names;
}

TEST(WindowsFiles, ShellOpensThePaperPathCharacterForCharacter) {
    struct OpenCase {
        const wchar_t* folder;
        std::u16string_view key;
        const wchar_t* file;
    } const cases[] = {
        {L"E:\\", u"oral\\p12", L"E:\\articles\\oral\\p12.pdf"},
        {L"E:\\", u"poster\\p3.pdf", L"E:\\articles\\poster\\p3.pdf.pdf"},
        {L"E:\\", u"poster\\مقاله یک ", L"E:\\articles\\poster\\مقاله یک .pdf"},
        {L"C:\\Program Files\\Conf\\", u"oral\\P12",
         L"C:\\Program Files\\Conf\\articles\\oral\\P12.pdf"},
    };
    std::vector<std::wstring> files;
    const papers::ShellExecuteCall saved = papers::shellExecuteCall();
    papers::shellExecuteCall() = [&](void*, const wchar_t* verb, const wchar_t* file,
                                     const wchar_t*, const wchar_t*, int) {
        EXPECT_STREQ(verb, L"OPEN");
        files.push_back(file);
    };
    for (const OpenCase& c : cases) {
        papers::shellOpen(papers::paperPath(c.folder, c.key));
    }
    papers::shellExecuteCall() = saved;
    ASSERT_EQ(files.size(), std::size(cases));
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i], cases[i].file);
    }
}

TEST(WindowsFiles, ADriveRootHoldsTheArticlesFolder) {
    const testsupport::ScratchDrive drive;
    if (!drive.available()) {
        GTEST_SKIP() << drive.why();
    }
    const fs::path paper = papers::paperPath(drive.root(), u"oral\\p12");
    EXPECT_EQ(paper.native(), drive.root() + L"articles\\oral\\p12.pdf");
    EXPECT_THROW(papers::requirePaperFile(paper), papers::PaperError);
    writeFile(paper, "%PDF-1.4 drive root");
    EXPECT_NO_THROW(papers::requirePaperFile(papers::locatePaper(drive.root(), u"oral\\p12")));

    testsupport::TemporaryFolder saved;
    papers::safeCopy(paper, papers::saveTarget(saved.path() / "p12"));
    EXPECT_EQ(readFile(saved.path() / "p12.pdf"), "%PDF-1.4 drive root");
    papers::safeCopy(saved.path() / "p12.pdf", drive.root() + L"copy.pdf");
    EXPECT_EQ(readFile(drive.root() + L"copy.pdf"), "%PDF-1.4 drive root");
}

// Every name below holds letters outside the ANSI code page: only the wide API reaches them.
TEST(WindowsFiles, PersianNamesAndSpacesReachTheFiles) {
    testsupport::TemporaryFolder scratch;
    const fs::path folder = scratch.path() / L"همایش ۱۴۰۳" / L"";
    struct NameCase {
        std::u16string_view key;
        const wchar_t* file; // below the program folder
    } const cases[] = {
        {u"poster\\مقاله یک", L"articles\\poster\\مقاله یک.pdf"},
        {u"oral\\ p 12 ", L"articles\\oral\\ p 12 .pdf"},
        {u"oral\\دو.pdf", L"articles\\oral\\دو.pdf.pdf"},
        {u"oral\\نشست ۱\\سه", L"articles\\oral\\نشست ۱\\سه.pdf"},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        const fs::path paper = folder / c.file;
        const std::string content = "%PDF-1.4 " + std::to_string(n);
        writeFile(paper, content);
        EXPECT_EQ(papers::paperPath(folder, c.key), paper);
        EXPECT_NO_THROW(papers::requirePaperFile(papers::locatePaper(folder, c.key)));
        const fs::path target =
            papers::saveTarget(scratch.path() / (L"نسخه " + std::to_wstring(n) + L".doc"));
        papers::safeCopy(paper, target);
        EXPECT_EQ(target.filename().native(), L"نسخه " + std::to_wstring(n) + L".pdf");
        EXPECT_EQ(readFile(target), content);
        ++n;
    }
}

// The copy is renamed over the target last: when that fails (another program holds the target
// open and does not share its deletion), the target stays as it was and no temporary file is
// left beside it.
TEST(WindowsFiles, ACopyThatCannotBePutInPlaceLeavesNothingBehind) {
    testsupport::TemporaryFolder scratch;
    const fs::path paper = scratch.path() / "p12.pdf";
    const fs::path target = scratch.path() / "Saved" / L"مقاله.pdf";
    writeFile(paper, std::string(300 * 1024, 'p'));
    writeFile(target, "earlier copy");
    const HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    try {
        papers::safeCopy(paper, target);
        ADD_FAILURE() << "the copy reported success";
    } catch (const papers::PaperError& error) {
        EXPECT_NE(std::string(error.what()).find(papers::displayPath(target)), std::string::npos)
            << error.what();
    }
    CloseHandle(holder);
    EXPECT_EQ(namesIn(target.parent_path()), std::set<std::wstring>{L"مقاله.pdf"});
    EXPECT_EQ(readFile(target), "earlier copy");
    papers::safeCopy(paper, target); // once the other program lets go, the copy is made
    EXPECT_EQ(readFile(target), std::string(300 * 1024, 'p'));
    EXPECT_EQ(namesIn(target.parent_path()), std::set<std::wstring>{L"مقاله.pdf"});
}

FILETIME lastWriteTime(const fs::path& file) {
    FILETIME time{};
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        GetFileTime(handle, nullptr, nullptr, &time);
        CloseHandle(handle);
    }
    return time;
}

// As CopyFileW does, the copy keeps the paper's modification time, also over an older copy.
TEST(WindowsFiles, ACopyKeepsThePapersModificationTime) {
    testsupport::TemporaryFolder scratch;
    const fs::path paper = scratch.path() / "p12.pdf";
    writeFile(paper, "%PDF-1.4");
    const HANDLE handle = CreateFileW(paper.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    SYSTEMTIME when{};
    when.wYear = 2001;
    when.wMonth = 2;
    when.wDay = 3;
    when.wHour = 4;
    FILETIME written{};
    ASSERT_NE(SystemTimeToFileTime(&when, &written), 0);
    ASSERT_NE(SetFileTime(handle, nullptr, nullptr, &written), 0);
    CloseHandle(handle);
    const fs::path target = scratch.path() / L"نسخه.pdf";
    for (int round = 0; round < 2; ++round) {
        papers::safeCopy(paper, target);
        const FILETIME copied = lastWriteTime(target);
        EXPECT_EQ(copied.dwHighDateTime, written.dwHighDateTime) << round;
        EXPECT_EQ(copied.dwLowDateTime, written.dwLowDateTime) << round;
    }
}

// Windows opens a device for a name such as NUL or COM1, with any extension, in any folder: a
// catalogue naming one gets neither an open nor a copy, and no read that could wait on it.
TEST(WindowsFiles, ADeviceNameInThePapersPlaceIsNoPaper) {
    testsupport::TemporaryFolder scratch;
    const fs::path saved = scratch.path() / "Saved";
    fs::create_directories(saved);
    fs::create_directories(scratch.path() / "articles" / "oral");
    for (const wchar_t* name : {L"nul.pdf", L"NUL", L"aux.pdf", L"com1.pdf"}) {
        SCOPED_TRACE(fs::path(name).string());
        const fs::path paper = scratch.path() / "articles" / "oral" / name;
        EXPECT_THROW(papers::requirePaperFile(paper), papers::PaperError); // nothing to open
        try {
            papers::safeCopy(paper, saved / "copy.pdf");
            ADD_FAILURE() << "the copy reported success";
        } catch (const papers::PaperError& error) {
            EXPECT_NE(std::string(error.what()).find(" پرونده نیست."), std::string::npos)
                << error.what();
            EXPECT_TRUE(testsupport::isPersianMessageNaming(error.what(), paper));
        }
        EXPECT_TRUE(fs::is_empty(saved));
    }
}

} // namespace

#endif
