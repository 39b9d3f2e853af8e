#include "papers/SaveTarget.h"

namespace papers {

std::filesystem::path saveTarget(const std::filesystem::path& accepted) {
    auto name = accepted.native();
#ifdef _WIN32
    const auto last = name.find_last_of(L".\\:");
    if (last != decltype(name)::npos && name[last] == L'.') {
        name.resize(last);
    }
    name += L".pdf";
#else
    const auto last = name.find_last_of("./");
    if (last != decltype(name)::npos && name[last] == '.') {
        name.resize(last);
    }
    name += ".pdf";
#endif
    return std::filesystem::path(std::move(name));
}

std::u16string proposedFileName(std::u16string_view title) {
    std::u16string name(title);
#ifndef _WIN32
    for (char16_t& c : name) {
        if (c == u'/') {
            c = u'-';
        }
    }
#endif
    return name;
}

} // namespace papers
