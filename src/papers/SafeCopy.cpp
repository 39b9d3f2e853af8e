#include "papers/SafeCopy.h"

#include "SafeCopyParts.h"
#include "papers/PaperError.h"

#include <cstdint>
#include <random>

namespace papers::detail {

std::filesystem::path folderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A name that no other copy in the same folder is likely to pick; creation is exclusive, so a
// clash only costs another attempt.
std::filesystem::path temporaryName(const std::filesystem::path& folder) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t value = generator();
    std::string name = ".paperdesk-";
    for (int i = 0; i < 16; ++i, value >>= 4) {
        name.push_back(kHex[value & 0xF]);
    }
    name += ".part";
    return folder / name;
}

[[noreturn]] void fail(const std::string& message, const std::filesystem::path& file) {
    throw PaperError(message, file);
}

[[noreturn]] void failMissing(const std::filesystem::path& source) {
    failMissingPaper(source);
}

[[noreturn]] void failUnreadable(const std::filesystem::path& source, const std::string& why) {
    fail("پروندهٔ مقاله " + shownPath(source) + " خوانده نشد: " + why + ".", source);
}

[[noreturn]] void failNotAFile(const std::filesystem::path& source) {
    failPaperNotAFile(source);
}

[[noreturn]] void failFolder(const std::filesystem::path& target, const std::string& why) {
    fail("رونوشت در پوشهٔ " + shownPath(folderOf(target)) + " ذخیره نمی‌شود: " + why +
             ".",
         target);
}

[[noreturn]] void failTargetIsFolder(const std::filesystem::path& target) {
    fail("مقصد " + shownPath(target) + " یک پوشه است؛ رونوشت ذخیره نشد.", target);
}

[[noreturn]] void failReadOnlyTarget(const std::filesystem::path& target) {
    fail("پروندهٔ " + shownPath(target) + " فقط‌خواندنی است؛ جایگزین نشد.",
         target);
}

[[noreturn]] void failUnwritable(const std::filesystem::path& target, const std::string& why) {
    fail("رونوشت " + shownPath(target) + " نوشته نشد: " + why + ".", target);
}

[[noreturn]] void failRename(const std::filesystem::path& target, const std::string& why) {
    fail("رونوشت " + shownPath(target) + " ذخیره نشد: " + why + ".", target);
}

[[noreturn]] void failPermissions(const std::filesystem::path& target, const std::string& why) {
    fail("دسترسی‌های رونوشت " + shownPath(target) + " داده نشد: " + why + ".",
         target);
}

} // namespace papers::detail

namespace papers {

void safeCopy(const std::filesystem::path& source, const std::filesystem::path& target) {
    // The system reads a path only up to a NUL: "notes\0.pdf" would replace "notes".
    for (const std::filesystem::path* path : {&source, &target}) {
        if (path->native().find(std::filesystem::path::value_type{}) != path->native().npos) {
            const std::string why =
                " نویسهٔ تهی (NUL) دارد و هیچ پرونده‌ای چنین "
                "نامی "
                "نمی‌تواند داشته باشد؛ رونوشت ذخیره نشد.";
            detail::fail("مسیر " + shownPath(*path) + why, *path);
        }
    }
    detail::copyFile(source, target);
}

} // namespace papers
