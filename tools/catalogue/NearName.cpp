#include "NearName.h"

#include "text/Utf8.h"

#include <algorithm>
#include <vector>

namespace cataloguetool {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::u32string looseName(std::string_view utf8) {
    std::u32string name;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = text::decodeUtf8(utf8, pos);
        if (!c) {
            ++pos;
            continue;
        }
        char32_t code = *c;
        if (code == U' ' || code == U'_' || code == U'-' || code == U'.' || code == U'\t' ||
            code == U'\u200C' || code == U'\u00A0' || code == U'\uFEFF') {
            continue;
        }
        if (code >= U'A' && code <= U'Z') {
            code += U'a' - U'A';
        } else if (code == U'\u064A' || code == U'\u0649') {
            code = U'\u06CC'; // Arabic yeh and alef maksura: Persian yeh
        } else if (code == U'\u0643') {
            code = U'\u06A9'; // Arabic kaf: Persian keheh
        }
        name.push_back(code);
    }
    return name;
}

bool isNearName(std::u32string_view a, std::u32string_view b) {
    // Numbers are what tell names apart (paper040, paper041): no slip changes them.
    const auto digits = [](std::u32string_view name) {
        std::u32string out;
        for (const char32_t c : name) {
            if (c >= U'0' && c <= U'9') {
                out.push_back(c);
            }
        }
        return out;
    };
    if (digits(a) != digits(b)) {
        return false;
    }
    const std::size_t allowed = std::min(a.size(), b.size()) <= 4 ? 1 : 2;
    if (a.size() > b.size() + allowed || b.size() > a.size() + allowed) {
        return false;
    }
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()] <= allowed;
}

} // namespace cataloguetool
