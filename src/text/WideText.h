#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

// Windows takes and gives names and messages as UTF-16 in wchar_t; the core keeps them as UTF-8.
namespace text {

std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);

// The system's own text for an error code, as UTF-8 without the trailing full stop and line
// end; empty when the system has none.
std::string windowsErrorMessage(unsigned long code);
// The same, or "Windows error N" when the system has none: for English reports.
std::string windowsErrorText(unsigned long code);

} // namespace text

#endif
