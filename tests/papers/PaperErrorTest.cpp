/*
 * Checks that error codes turn into exact reason texts: several codes share one Persian sentence,
 * and the others give the system's own wording wrapped by isolated. Each row is tried as a
 * std::error_code through reasonOf and again as a bare number through the function for its kind.
 * Outside Windows the Windows rows are compiled out, so every row takes the errno route.
 */
#include "papers/PaperError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "text/WideText.h"

#include <windows.h>
#endif

namespace {

// The common reasons read in Persian; any other is the system's text, isolated.
TEST(PaperError, CommonReasonsInPersianOthersAsTheSystemsText) {
    const std::string readOnly = "رسانه فقط\u200cخواندنی است";
    const std::string noPermission = "اجازهٔ دسترسی داده نشده است";
    const std::string discFull = "جای خالی دیسک تمام شده است";
    const std::string notFound = "چنین پرونده یا پوشه\u200cای وجود ندارد";
    const std::string tooLong = "نام بیش از اندازه بلند است";
    const std::string inUse = "پرونده در دست برنامهٔ دیگری است یا قفل شده است";
    struct ReasonCase {
        bool windows; // an error code of Windows, not an errno value
        int code;
        std::string reason;
    } const cases[] = {
        {false, EROFS, readOnly},
        {false, EACCES, noPermission},
        {false, EPERM, noPermission},
        {false, ENOSPC, discFull},
#ifdef EDQUOT
        {false, EDQUOT, discFull},
#endif
        {false, ENOENT, notFound},
        {false, ENOTDIR, notFound},
        {false, ENAMETOOLONG, tooLong},
        {false, EBUSY, inUse},
        {false, ETXTBSY, inUse},
        {false, EIO, papers::isolated(std::strerror(EIO))},
#ifdef _WIN32
        {true, ERROR_WRITE_PROTECT, readOnly},
        {true, ERROR_ACCESS_DENIED, noPermission},
        {true, ERROR_DISK_FULL, discFull},
        {true, ERROR_HANDLE_DISK_FULL, discFull},
        {true, ERROR_FILE_NOT_FOUND, notFound},
        {true, ERROR_PATH_NOT_FOUND, notFound},
        {true, ERROR_FILENAME_EXCED_RANGE, tooLong},
        {true, ERROR_SHARING_VIOLATION, inUse},
        {true, ERROR_LOCK_VIOLATION, inUse},
        {true, ERROR_CRC, papers::isolated(text::windowsErrorMessage(ERROR_CRC))},
#endif
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The category decides what the number means: 5 is EIO as an errno value but
        // ERROR_ACCESS_DENIED on Windows, so one number must give the system's text in one row and
        // the no-permission sentence in another.
        const std::error_code error(c.code,
                                    c.windows ? std::system_category() : std::generic_category());
        EXPECT_EQ(papers::reasonOf(error), c.reason);
#ifdef _WIN32
        // A Windows row must leave the loop body here, before systemReason takes its code for an
        // errno value.
        if (c.windows) {
            EXPECT_EQ(papers::windowsReason(static_cast<unsigned long>(c.code)), c.reason);
            continue;
        }
#endif
        EXPECT_EQ(papers::systemReason(c.code), c.reason);
    }
}

} // namespace
