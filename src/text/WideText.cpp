#include "text/WideText.h"

#ifdef _WIN32

#include "text/Utf8.h"

#include <windows.h>

namespace text {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 on Windows");

std::wstring toWide(std::string_view utf8) {
    const std::u16string units = fromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string fromWide(std::wstring_view wide) {
    return toUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string windowsErrorMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view message;
    if (length != 0 && buffer != nullptr) {
        message = std::wstring_view(buffer, length);
    }
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.remove_suffix(1);
    }
    std::string utf8 = fromWide(message);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    return utf8;
}

std::string windowsErrorText(unsigned long code) {
    const std::string message = windowsErrorMessage(code);
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

} // namespace text

#endif
