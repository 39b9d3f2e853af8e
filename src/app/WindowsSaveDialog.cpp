#include "app/WindowsSaveDialog.h"

#ifdef _WIN32

#include <QDir>
#include <QWidget>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shobjidl.h>

#include <stdexcept>

namespace app {

namespace {

// Releases a COM interface at the end of its scope.
template <typename Interface> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (m_pointer != nullptr) {
            m_pointer->Release();
        }
    }
    Interface** out() { return &m_pointer; }
    Interface* operator->() const { return m_pointer; }
    Interface* get() const { return m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

// COM for this thread while the dialog is up; the GUI thread may have it already.
class ComScope {
public:
    ComScope()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }

private:
    HRESULT m_result;
};

} // namespace

WindowsFileType windowsFileType(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1String(" ("));
    if (open < 0 || !filter.endsWith(u')')) {
        return {filter.toStdWString(), L"*.*"};
    }
    return {filter.left(open).toStdWString(),
            filter.mid(open + 2, filter.size() - open - 3).toStdWString()};
}

std::optional<QString> WindowsSaveDialog::ask(QWidget* over, const SaveRequest& request) {
    const ComScope com;
    ComRef<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.out())))) {
        throw std::runtime_error("پنجرهٔ ذخیره باز نشد");
    }
    const WindowsFileType type = windowsFileType(request.filter);
    const COMDLG_FILTERSPEC types[] = {{type.description.c_str(), type.pattern.c_str()}};
    dialog->SetFileTypes(1, types);
    dialog->SetFileTypeIndex(1);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // No overwrite question; names of the file system only; the process's current folder stays.
    options = (options & ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT)) |
              FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    dialog->SetOptions(options);
    if (!request.folder.isEmpty()) {
        const std::wstring folder = QDir::toNativeSeparators(request.folder).toStdWString();
        ComRef<IShellItem> item;
        if (SUCCEEDED(
                SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(item.out())))) {
            dialog->SetFolder(item.get());
        }
    }
    const std::wstring name = request.fileName.toStdWString();
    dialog->SetFileName(name.c_str());
    HWND owner = nullptr;
    if (over != nullptr && over->window()->windowHandle() != nullptr) {
        owner = reinterpret_cast<HWND>(over->window()->winId());
    }
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt; // cancelled
    }
    ComRef<IShellItem> result;
    if (FAILED(dialog->GetResult(result.out()))) {
        return std::nullopt;
    }
    PWSTR path = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
        return std::nullopt;
    }
    const QString accepted = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return accepted.isEmpty() ? std::nullopt : std::optional<QString>(accepted);
}

} // namespace app

#endif
