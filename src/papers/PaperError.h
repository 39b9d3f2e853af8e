#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace papers {

// A paper action that could not be carried out. what() is a complete sentence for the user
// that names the file concerned; file() is that file.
class PaperError : public std::runtime_error {
public:
    PaperError(const std::string& message, std::filesystem::path file)
        : std::runtime_error(message), m_file(std::move(file)) {}

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
};

// The path as UTF-8, for messages.
std::string displayPath(const std::filesystem::path& path);

// text with each NUL shown as '?', for messages: a NUL would end the text where it is shown.
std::string withoutNul(std::string text);

// Messages are Persian sentences, read right to left. A text of the system's or of the user's
// inside one goes between isolates, so that its own direction cannot reorder the sentence:
// reasons and names take the direction of their first letter, paths read left to right as
// their separators run.
std::string isolated(const std::string& text);
std::string shownPath(const std::filesystem::path& path);

// Why a file operation failed, for a message: the common reasons (a read-only medium, no
// permission, a full disc, no such file or folder, a name too long, a file in use or locked) in
// Persian, any other as the system's own text in an isolate. From an errno value, from an
// error code of Windows, or from an error code of either kind.
std::string systemReason(int error);
#ifdef _WIN32
std::string windowsReason(unsigned long code);
#endif
std::string reasonOf(const std::error_code& error);

// The failures that opening and copying a paper share.
[[noreturn]] void failMissingPaper(const std::filesystem::path& paper);
[[noreturn]] void failPaperNotAFile(const std::filesystem::path& paper);

// A paper key that names no file inside the articles folder.
class RefusedPaperKey : public PaperError {
public:
    RefusedPaperKey(std::u16string key, std::filesystem::path file);

    const std::u16string& key() const { return m_key; }

private:
    std::u16string m_key;
};

} // namespace papers
