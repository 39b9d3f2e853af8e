#include "papers/PaperPath.h"

#include "papers/PaperError.h"
#include "papers/RealPath.h"
#include "text/CaseFold.h"
#include "text/Utf8.h"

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
    std::string utf8 = text::toUtf8(key);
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
        if (text::equalsUnderCaseFolding(candidate, name) && (!found || candidate < *found)) {
            found = std::move(candidate);
        }
    }
    return found;
}
#endif

[[noreturn]] void refuseKey(std::u16string_view key, const std::filesystem::path& file) {
    throw RefusedPaperKey(std::u16string(key), file);
}

// Whether the paper, after its links, lies below the program folder's articles folder (itself
// possibly a link), spelt as the lookup found it. A paper that is not there passes: opening or
// copying it reports it missing.
bool staysInsideArticles(const std::filesystem::path& programFolder,
                         const std::filesystem::path& paper) {
    const std::optional<std::filesystem::path> realPaper = realPath(paper);
    if (!realPaper) {
        return true;
    }
    const NativeString* real = &realPaper->native();
    const NativeString prefix = articlesPrefix(programFolder);
    const NativeString& found = paper.native();
    const std::size_t end = found.find(kSeparator, prefix.size());
    const std::optional<std::filesystem::path> realArticles =
        found.compare(0, prefix.size(), prefix) == 0 && end != NativeString::npos
            ? realPath(std::filesystem::path(found.substr(0, end)))
            : std::nullopt;
    const NativeString* articles = realArticles ? &realArticles->native() : nullptr;
    if (articles == nullptr || real->size() <= articles->size() ||
        (*real)[articles->size()] != kSeparator) {
        return false;
    }
#ifdef _WIN32
    // Windows names ignore letter case; the final paths of one volume agree in it, but a
    // folder renamed in between need not.
    for (std::size_t i = 0; i < articles->size(); ++i) {
        if (text::foldCase((*real)[i]) != text::foldCase((*articles)[i])) {
            return false;
        }
    }
    return true;
#else
    return real->compare(0, articles->size(), *articles) == 0;
#endif
}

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
        refuseKey(key, programFolder / "articles");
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

namespace {

std::filesystem::path findPaper(const std::filesystem::path& programFolder,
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

} // namespace

std::filesystem::path locatePaper(const std::filesystem::path& programFolder,
                                  std::u16string_view key) {
    std::filesystem::path paper = findPaper(programFolder, key);
    // The key check is lexical; a link below articles may still lead anywhere.
    if (!staysInsideArticles(programFolder, paper)) {
        refuseKey(key, paper);
    }
    return paper;
}

void requirePaperFile(const std::filesystem::path& paper) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(paper, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        failMissingPaper(paper);
    }
    if (error) {
        throw PaperError(
            "پروندهٔ مقاله " + shownPath(paper) + " در دسترس نیست: " + reasonOf(error) + ".", paper);
    }
    if (!std::filesystem::is_regular_file(status)) {
        failPaperNotAFile(paper);
    }
}

} // namespace papers
