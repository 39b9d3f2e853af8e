#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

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

} // namespace papers
