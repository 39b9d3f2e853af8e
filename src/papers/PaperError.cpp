#include "papers/PaperError.h"

#include "text/Utf8.h"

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
