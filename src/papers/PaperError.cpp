#include "papers/PaperError.h"

#include "text/Utf8.h"
#ifdef _WIN32
#include "text/WideText.h"

#include <windows.h>
#endif

#include <cerrno>
#include <cstring>

namespace papers {

std::string displayPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string withoutNul(std::string text) {
    for (char& c : text) {
        if (c == '\0') {
            c = '?';
        }
    }
    return text;
}

std::string isolated(const std::string& text) {
    return "\u2068" + text + "\u2069"; // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE
}

namespace {

// The common reasons, in the words of the sentence they end.
constexpr const char* kReadOnlyMedium = "رسانه فقط‌خواندنی است";
constexpr const char* kNoPermission = "اجازهٔ دسترسی داده نشده است";
constexpr const char* kDiscFull = "جای خالی دیسک تمام شده است";
constexpr const char* kNotFound = "چنین پرونده یا پوشه‌ای وجود ندارد";
constexpr const char* kNameTooLong = "نام بیش از اندازه بلند است";
constexpr const char* kInUse = "پرونده در دست برنامهٔ دیگری است یا قفل شده است";

} // namespace

std::string systemReason(int error) {
    switch (error) {
    case EROFS:
        return kReadOnlyMedium;
    case EACCES:
    case EPERM:
        return kNoPermission;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kDiscFull;
    case ENOENT:
    case ENOTDIR:
        return kNotFound;
    case ENAMETOOLONG:
        return kNameTooLong;
    case EBUSY:
    case ETXTBSY:
        return kInUse;
    default:
        return isolated(std::strerror(error));
    }
}

#ifdef _WIN32
std::string windowsReason(unsigned long code) {
    switch (code) {
    case ERROR_WRITE_PROTECT:
        return kReadOnlyMedium;
    case ERROR_ACCESS_DENIED:
        return kNoPermission;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return kDiscFull;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return kNotFound;
    case ERROR_FILENAME_EXCED_RANGE:
        return kNameTooLong;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return kInUse;
    default: {
        const std::string message = text::windowsErrorMessage(code);
        return message.empty() ? "خطای " + std::to_string(code) : isolated(message);
    }
    }
}
#endif

std::string reasonOf(const std::error_code& error) {
    if (error.category() == std::generic_category()) {
        return systemReason(error.value());
    }
    if (error.category() == std::system_category()) {
#ifdef _WIN32
        return windowsReason(static_cast<unsigned long>(error.value()));
#else
        return systemReason(error.value());
#endif
    }
    return isolated(error.message());
}

namespace {

// Quoted, left to right whatever its letters.
std::string quotedLeftToRight(const std::string& text) {
    return "«\u2066" + withoutNul(text) + "\u2069»"; // LEFT-TO-RIGHT ISOLATE ... POP
}

} // namespace

std::string shownPath(const std::filesystem::path& path) {
    return quotedLeftToRight(displayPath(path));
}

void failMissingPaper(const std::filesystem::path& paper) {
    throw PaperError("پروندهٔ مقاله " + shownPath(paper) + " وجود ندارد.", paper);
}

void failPaperNotAFile(const std::filesystem::path& paper) {
    throw PaperError("مقالهٔ " + shownPath(paper) + " پرونده نیست.", paper);
}

namespace {

constexpr const char* kRefusedKeyReason =
    " پرونده‌ای درون پوشهٔ مقاله‌ها را نام "
    "نمی‌برد؛ مقاله پذیرفته نشد.";

} // namespace

RefusedPaperKey::RefusedPaperKey(std::u16string key, std::filesystem::path file)
    // A key is a path below the articles folder, shown as a path is.
    : PaperError("کلید مقاله " + quotedLeftToRight(text::toUtf8(key)) + kRefusedKeyReason,
                 std::move(file)),
      m_key(std::move(key)) {}

} // namespace papers
