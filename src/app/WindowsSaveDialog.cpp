#include "app/WindowsSaveDialog.h"

#ifdef _WIN32

#include "papers/SaveTarget.h"

#include <QDir>
#include <QWidget>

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

// Keeps the text of the dialog's name field as it is when the user accepts it: what the
// dialog returns may have the file type's extension added to it.
class NameFieldReader : public IFileDialogEvents {
public:
    std::wstring typed;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
            *object = static_cast<IFileDialogEvents*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // It lives on the stack, longer than the dialog holds it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override {
        PWSTR name = nullptr;
        if (SUCCEEDED(dialog->GetFileName(&name)) && name != nullptr) {
            typed = name;
            CoTaskMemFree(name);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*,
                                               FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*,
                                          FDE_OVERWRITE_RESPONSE*) override {
        return E_NOTIMPL;
    }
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
    NameFieldReader reader;
    DWORD cookie = 0;
    const bool reading = SUCCEEDED(dialog->Advise(&reader, &cookie));
    const HRESULT shown = dialog->Show(owner);
    if (reading) {
        dialog->Unadvise(cookie);
    }
    if (FAILED(shown)) {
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
    const std::wstring returned(path);
    CoTaskMemFree(path);
    if (returned.empty()) {
        return std::nullopt;
    }
    const std::u16string accepted =
        papers::acceptedSaveName(std::u16string(returned.begin(), returned.end()),
                                 std::u16string(reader.typed.begin(), reader.typed.end()));
    return QString::fromStdU16String(accepted);
}

} // namespace app

#endif
