#pragma once

// What the copy's two implementations (Windows and POSIX) share: the messages of its failures,
// the temporary file's name and the buffer size. Not part of the library's interface.

#include <cstddef>
#include <filesystem>
#include <string>

namespace papers::detail {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr int kTemporaryNameAttempts = 100;

std::filesystem::path folderOf(const std::filesystem::path& target);
// A name that no other copy in the same folder is likely to pick.
std::filesystem::path temporaryName(const std::filesystem::path& folder);

// Each `why` is a reason as systemReason() and windowsReason() give it.
[[noreturn]] void fail(const std::string& message, const std::filesystem::path& file);
[[noreturn]] void failMissing(const std::filesystem::path& source);
[[noreturn]] void failUnreadable(const std::filesystem::path& source, const std::string& why);
[[noreturn]] void failNotAFile(const std::filesystem::path& source);
[[noreturn]] void failFolder(const std::filesystem::path& target, const std::string& why);
[[noreturn]] void failTargetIsFolder(const std::filesystem::path& target);
[[noreturn]] void failReadOnlyTarget(const std::filesystem::path& target);
[[noreturn]] void failUnwritable(const std::filesystem::path& target, const std::string& why);
[[noreturn]] void failRename(const std::filesystem::path& target, const std::string& why);
[[noreturn]] void failPermissions(const std::filesystem::path& target, const std::string& why);
// The reason when every temporary name was taken.
inline constexpr const char* kNoTemporaryFile = "هیچ پروندهٔ موقتی ساخته نشد";

// The copy itself, once the paths are known to hold no NUL: the platform's own file calls.
void copyFile(const std::filesystem::path& source, const std::filesystem::path& chosen);

} // namespace papers::detail
