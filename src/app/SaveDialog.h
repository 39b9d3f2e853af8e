#pragma once

#include <QFileDialog>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;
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

// Qt's own save dialog, which takes the name in its name field as one file name in the folder
// shown. Qt reads quotes in it as a list of files, a leading '~' as a home folder and "." or
// ".." as folders, so a proposed title would reach the disk cut or not at all. The name as
// proposed is always taken whole; a name the user typed is left to Qt where it is a path
// (it holds '/' or starts with '~') or names a folder there, which the dialog then opens.
class SaveFileDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit SaveFileDialog(const SaveRequest& request);

    // The accepted full path; empty while the dialog has not been accepted.
    QString acceptedFile() const;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* nameField() const;
    QAbstractButton* acceptButton() const;
    void keepAcceptButton();
    // Whether `name`, in the name field, is one file name in the folder shown.
    bool takesWhole(const QString& name) const;

    QString m_proposed;
    QString m_accepted;
    QString m_saveLabel;
};

// Qt's own save dialog, of the platform's look: it has no parent widget, so the main window's
// style does not reach it. It asks no question when the chosen file exists, which the portal
// and GTK choosers would do whatever they are told; the name filter shows only the
// description.
class PlatformSaveDialog : public SaveDialog {
public:
    std::optional<QString> ask(QWidget* over, const SaveRequest& request) override;

    // The dialog that ask() shows, set up for the request.
    static std::unique_ptr<SaveFileDialog> create(const SaveRequest& request);
};

} // namespace app
