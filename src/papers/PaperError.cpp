#include "papers/PaperError.h"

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

} // namespace papers
