#include "papers/PaperPath.h"

#include "jet/Text.h"
#include "papers/CaseFold.h"
#include "papers/PaperError.h"

#include <optional>
#include <string>
#include <system_error>

namespace papers {

namespace {

#ifdef _WIN32
using NativeString = std::wstring;
constexpr wchar_t kSeparator = L'\\';
#else
using NativeString = std::string;
constexpr char kSeparator = '/';
#endif

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// ".." and names such as "..." or ". ." that Windows trims to "..".
bool isParentComponent(std::u16string_view component) {
    std::size_t dots = 0;
    for (const char16_t c : component) {
        if (c == u'.') {
            ++dots;
        } else if (c != u' ') {
            return false;
        }
    }
    return dots >= 2;
}

#ifdef _WIN32
// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, not files, whatever extension follows.
bool isDeviceName(std::u16string_view component) {
    std::u16string_view base = component.substr(0, component.find(u'.'));
    while (!base.empty() && base.back() == u' ') {
        base.remove_suffix(1);
    }
    std::u16string upper(base);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL") {
        return true;
    }
    return upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) &&
           upper[3] >= u'1' && upper[3] <= u'9';
}
#endif

NativeString nativeKey(std::u16string_view key) {
#ifdef _WIN32
    return NativeString(key.begin(), key.end());
#else
    std::string utf8 = jet::toUtf8(key);
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return utf8;
#endif
}

NativeString articlesPrefix(const std::filesystem::path& programFolder) {
    NativeString prefix = programFolder.native();
    if (!prefix.empty() && prefix.back() != kSeparator && prefix.back() != '/') {
        prefix.push_back(kSeparator);
    }
    return prefix;
}

#ifndef _WIN32
// The entry of folder whose name equals name regardless of case; the smallest such name.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    std::optional<std::string> found;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string candidate = it->path().filename().native();
        if (equalsIgnoringCase(candidate, name) && (!found || candidate < *found)) {
            found = std::move(candidate);
        }
    }
    return found;
}
#endif

} // namespace

bool isSafePaperKey(std::u16string_view key) {
    if (key.empty()) {
        return true;
    }
    if (isSeparator(key[0]) || (key.size() >= 2 && isAsciiLetter(key[0]) && key[1] == u':')) {
        return false;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i < key.size() && key[i] == u'\0') {
            return false;
        }
#ifdef _WIN32
        if (i < key.size() && key[i] == u':') {
            return false;
        }
#endif
        if (i == key.size() || isSeparator(key[i])) {
            const std::u16string_view component = key.substr(start, i - start);
            if (isParentComponent(component)) {
                return false;
            }
#ifdef _WIN32
            if (isDeviceName(component)) {
                return false;
            }
#endif
            start = i + 1;
        }
    }
    return true;
}

std::filesystem::path paperPath(const std::filesystem::path& programFolder,
                                std::u16string_view key) {
    if (!isSafePaperKey(key)) {
        std::string shown = jet::toUtf8(key);
        for (char& c : shown) {
            if (c == '\0') {
                c = '?';
            }
        }
        throw PaperError(
            "The paper key \"" + shown +
                "\" does not name a file inside the articles folder; the paper is refused.",
            programFolder / "articles");
    }
    NativeString path = articlesPrefix(programFolder);
#ifdef _WIN32
    path += L"articles\\";
    path += nativeKey(key);
    path += L".pdf";
#else
    path += "articles/";
    path += nativeKey(key);
    path += ".pdf";
#endif
    return std::filesystem::path(std::move(path));
}

std::filesystem::path locatePaper(const std::filesystem::path& programFolder,
                                  std::u16string_view key) {
    std::filesystem::path exact = paperPath(programFolder, key);
#ifdef _WIN32
    return exact;
#else
    std::error_code error;
    if (std::filesystem::exists(exact, error)) {
        return exact;
    }
    std::string current = articlesPrefix(programFolder);
    const std::string rest = "articles/" + nativeKey(key) + ".pdf";
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string component = rest.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        if (!current.empty() && current.back() != '/') {
            current.push_back('/');
        }
        const std::string next = current + component;
        if (std::filesystem::exists(next, error)) {
            current = next;
            continue;
        }
        const std::optional<std::string> match =
            findIgnoringCase(current.empty() ? std::string(".") : current, component);
        if (!match) {
            return exact;
        }
        current += *match;
    }
    return std::filesystem::path(current);
#endif
}

void requirePaperFile(const std::filesystem::path& paper) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(paper, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw PaperError("The paper file \"" + displayPath(paper) + "\" does not exist.", paper);
    }
    if (error) {
        throw PaperError("The paper file \"" + displayPath(paper) +
                             "\" cannot be reached: " + error.message() + ".",
                         paper);
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw PaperError("The paper \"" + displayPath(paper) + "\" is not a file.", paper);
    }
}

} // namespace papers
