#include "papers/RealPath.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <system_error>
#endif

namespace papers {

std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring real(MAX_PATH, L'\0');
    DWORD length = 0;
    // A path longer than the buffer gives the size it needs; one more try with that suffices
    // unless the file is renamed in between, which the bound of tries covers.
    for (int attempt = 0; attempt < 4; ++attempt) {
        length = GetFinalPathNameByHandleW(handle, real.data(), static_cast<DWORD>(real.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < real.size()) {
            break;
        }
        real.resize(length + 1);
    }
    CloseHandle(handle);
    if (length == 0 || length >= real.size()) {
        return std::nullopt;
    }
    real.resize(length);
    // The final path comes in its long form, "\\?\C:\..." or "\\?\UNC\server\...": shown
    // and compared as the user would write it, unless only the long form reaches it.
    if (real.size() >= MAX_PATH) {
        return std::filesystem::path(std::move(real));
    }
    if (real.starts_with(LR"(\\?\UNC\)")) {
        real.replace(0, 8, LR"(\\)");
    } else if (real.starts_with(LR"(\\?\)") && real.size() >= 6 && real[5] == L':') {
        real.erase(0, 4);
    }
    return std::filesystem::path(std::move(real));
#else
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return real;
#endif
}

} // namespace papers
