#pragma once

#include <QString>

#include <string_view>

namespace app {

// A QString's UTF-16 text as the core takes it, without a copy; valid while the string is
// unchanged.
inline std::u16string_view textView(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

} // namespace app
