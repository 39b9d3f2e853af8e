#pragma once

#ifdef _WIN32

#include "app/SaveDialog.h"

#include <string>

namespace app {

// The system's own save dialog (IFileSaveDialog), as a Windows program's save dialog is: the one
// file type, the proposed name, no question when the file exists and no default extension, so
// the accepted name comes back as the user left it (acceptedSaveName takes off an extension
// that the dialog added, and refuses a name no Windows file can hold). Qt's native dialog would
// add the type's extension to a name without one.
class WindowsSaveDialog : public SaveDialog {
public:
    std::optional<QString> ask(QWidget* over, const SaveRequest& request) override;
};

// The description and the pattern of a filter given as "Description (*.pattern)".
struct WindowsFileType {
    std::wstring description;
    std::wstring pattern;
};
WindowsFileType windowsFileType(const QString& filter);

} // namespace app

#endif
