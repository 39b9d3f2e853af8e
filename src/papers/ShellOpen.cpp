#include "papers/ShellOpen.h"

#ifdef _WIN32

#include <windows.h>

#include <shellapi.h>

namespace papers {

ShellExecuteCall& shellExecuteCall() {
    static ShellExecuteCall call = [](void* owner, const wchar_t* verb, const wchar_t* file,
                                      const wchar_t* parameters, const wchar_t* directory,
                                      int showCommand) {
        ShellExecuteW(static_cast<HWND>(owner), verb, file, parameters, directory, showCommand);
    };
    return call;
}

void shellOpen(const std::filesystem::path& file) {
    static const wchar_t kEmpty[] = L"";
    shellExecuteCall()(nullptr, L"OPEN", file.c_str(), kEmpty, kEmpty, SW_SHOWNORMAL);
}

} // namespace papers

#endif
