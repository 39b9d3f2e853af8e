#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace app {

// What the save dialog is asked to show.
struct SaveRequest {
    QString folder;   // the folder it starts in
    QString fileName; // the name proposed in its name field
    QString filter;   // its one file type, "Description (*.pattern)"
};

// The dialog in which the user picks the file that a copy is saved to. Everything that asks
// goes through the installed implementation, so tests can answer it.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;

    // Asks, modal over the window `over`; the accepted full path, or nothing when the user
    // cancelled.
    virtual std::optional<QString> ask(QWidget* over, const SaveRequest& request) = 0;

    // The implementation in use; the platform's dialog unless a test installed another.
    static SaveDialog& current();
    // Installs an implementation (nullptr restores the platform's); returns the previous one.
    static std::unique_ptr<SaveDialog> install(std::unique_ptr<SaveDialog> dialog);
};

// Qt's own save dialog, of the platform's look: it has no parent widget, so the main window's
// style does not reach it. It asks no question when the chosen file exists, which the portal
// and GTK choosers would do whatever they are told; the name filter shows only the
// description.
class PlatformSaveDialog : public SaveDialog {
public:
    std::optional<QString> ask(QWidget* over, const SaveRequest& request) override;

    // The dialog that ask() shows, set up for the request.
    static std::unique_ptr<QFileDialog> create(const SaveRequest& request);
};

} // namespace app
