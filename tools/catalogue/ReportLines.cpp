#include "ReportLines.h"

#include "papers/PaperError.h"
#include "text/Utf8.h"

#include <optional>
#include <system_error>

namespace cataloguetool {

std::string shownLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const std::optional<char32_t> c = text::decodeUtf8(text, pos);
        if (!c || *c < 0x20 || *c == 0x7F) {
            const auto byte = static_cast<unsigned char>(text[start]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
            pos = start + 1;
        } else if (*c >= 0x80 && *c <= 0x9F) {
            shown += "\\u00";
            shown += kHex[*c >> 4];
            shown += kHex[*c & 0xF];
        } else {
            shown.append(text.substr(start, pos - start));
        }
    }
    return shown;
}

void printLine(std::FILE* stream, const std::string& line) {
    std::fprintf(stream, "%s\n", shownLine(line).c_str());
}

std::string shownBelow(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto rel = std::filesystem::relative(file, folder, ec);
    if (ec || rel.empty()) {
        return papers::displayPath(file);
    }
    const std::u8string text = rel.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::string readBack(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

std::string programFolder(std::string folder) {
    if (folder.empty()) {
        folder = ".";
    }
    if (folder.back() != '/' && folder.back() != std::filesystem::path::preferred_separator) {
        folder.push_back(static_cast<char>(std::filesystem::path::preferred_separator));
    }
    return folder;
}

} // namespace cataloguetool
