#include "papers/SaveTarget.h"

#include "papers/PaperError.h"
#include "text/Graphemes.h"
#include "text/Utf16.h"
#include "text/Utf8.h"

#include <iterator>
#include <vector>

namespace papers {

namespace {

// The longest file name the file system takes: 255 UTF-16 units on Windows (NTFS), 255 bytes
// on Linux, where names are UTF-8.
constexpr std::size_t kNameLimit = 255;
constexpr std::size_t kPdfExtension = 4; // ".pdf", alike in bytes and in units

// Where the extension of a name starts: its last dot, unless a separator comes after it (on
// Windows the backslash and the colon, on Linux '/'); npos when it has none.
template <typename Char> std::size_t extensionDot(std::basic_string_view<Char> name) {
#ifdef _WIN32
    constexpr Char kMarks[] = {'.', '\\', ':'};
#else
    constexpr Char kMarks[] = {'.', '/'};
#endif
    const std::size_t last =
        name.find_last_of(std::basic_string_view<Char>(kMarks, std::size(kMarks)));
    return last != std::basic_string_view<Char>::npos && name[last] == '.' ? last : name.npos;
}

// What text costs against the name limit.
std::size_t nameCost(std::u16string_view text) {
#ifdef _WIN32
    return text.size();
#else
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (text::isHighSurrogate(c) && i + 1 < text.size() &&
                   text::isLowSurrogate(text[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // an unpaired surrogate is written as U+FFFD
        }
    }
    return bytes;
#endif
}

// The longest beginning of text among the given cut points that costs at most budget.
std::size_t longestFitting(std::u16string_view text, const std::vector<std::size_t>& cuts,
                           std::size_t budget) {
    std::size_t fitting = 0;
    std::size_t spent = 0;
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        spent += nameCost(text.substr(cuts[k - 1], cuts[k] - cuts[k - 1]));
        if (spent > budget) {
            break;
        }
        fitting = cuts[k];
    }
    return fitting;
}

// The longest beginning of text that costs at most budget and ends between two user-perceived
// characters, or, when even the first of them is too long, between two code points.
std::u16string_view cutToFit(std::u16string_view text, std::size_t budget) {
    if (nameCost(text) <= budget) {
        return text;
    }
    std::size_t end = longestFitting(text, text::graphemeBoundaries(text), budget);
    if (end == 0) {
        std::vector<std::size_t> codePoints{0};
        for (std::size_t i = 0; i < text.size();) {
            i += text::isHighSurrogate(text[i]) && i + 1 < text.size() &&
                         text::isLowSurrogate(text[i + 1])
                     ? 2
                     : 1;
            codePoints.push_back(i);
        }
        end = longestFitting(text, codePoints, budget);
    }
    return text.substr(0, end);
}

// C0 controls, DEL and C1 controls: no file name should hold them, and NUL ends a name early.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::filesystem::path saveTarget(const std::filesystem::path& accepted) {
    auto name = accepted.native();
    const std::size_t dot = extensionDot<std::filesystem::path::value_type>(name);
    if (dot != name.npos) {
        name.resize(dot);
    }
#ifdef _WIN32
    name += L".pdf";
#else
    name += ".pdf";
#endif
    return std::filesystem::path(std::move(name));
}

std::filesystem::path copyTarget(const std::filesystem::path& accepted,
                                 std::u16string_view proposed) {
#ifdef _WIN32
    const std::wstring native = accepted.filename().native();
    const std::u16string name(native.begin(), native.end());
#else
    const std::u16string name = text::fromUtf8(accepted.filename().native());
#endif
    const auto endsInPdf = [](std::u16string_view text) {
        if (text.size() < kPdfExtension) {
            return false;
        }
        std::u16string_view end = text.substr(text.size() - kPdfExtension);
        for (std::size_t i = 0; i < kPdfExtension; ++i) {
            const char16_t c = end[i];
            if ((c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) != u".pdf"[i]) {
                return false;
            }
        }
        return true;
    };
    if (proposed.empty() || name != proposed || endsInPdf(name)) {
        return saveTarget(accepted);
    }
    auto whole = accepted.native();
#ifdef _WIN32
    whole += L".pdf";
#else
    whole += ".pdf";
#endif
    return std::filesystem::path(std::move(whole));
}

std::u16string acceptedSaveName(std::u16string_view returned, std::u16string_view typed) {
    for (const std::u16string_view text : {returned, typed}) {
        for (const char16_t c : text) {
            if (isControl(c) ||
                std::u16string_view(u"\"*?<>|").find(c) != std::u16string_view::npos) {
                const std::string shown = text::toUtf8(typed);
                throw PaperError(
                    "هیچ پرونده‌ای در ویندوز نام «" +
                        isolated(withoutNul(shown)) +
                        "» را نمی‌تواند داشته باشد؛ رونوشت ذخیره "
                        "نشد.",
                    std::filesystem::path(std::u8string(shown.begin(), shown.end())));
            }
        }
    }
    // The name as typed, without the folders that may stand before it.
    const std::size_t separator = typed.find_last_of(u"\\/:");
    const std::u16string_view name = separator == typed.npos ? typed : typed.substr(separator + 1);
    const std::u16string added = std::u16string(name) + u".pdf";
    if (!name.empty() && returned.size() > added.size() && returned.ends_with(added) &&
        std::u16string_view(u"\\/:").find(returned[returned.size() - added.size() - 1]) !=
            std::u16string_view::npos) {
        returned.remove_suffix(kPdfExtension);
    }
    return std::u16string(returned);
}

std::u16string proposedFileName(std::u16string_view title) {
    std::u16string name(title);
    for (char16_t& c : name) {
        if (isControl(c)) {
            c = u' ';
        }
#ifdef _WIN32
        // No Windows name can hold these; the system's dialog would refuse the name, and it
        // reads a quoted part of its name field as the name.
        if (c == u'"') {
            c = u'\'';
        } else if (std::u16string_view(u"\\/:*?<>|").find(c) != std::u16string_view::npos) {
            c = u'-';
        }
#else
        if (c == u'/') {
            c = u'-';
        }
#endif
    }
    // Accepted as it stands, the proposal is saved with ".pdf" after it.
    return std::u16string(cutToFit(name, kNameLimit - kPdfExtension));
}

} // namespace papers
