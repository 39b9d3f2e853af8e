#include "app/SaveDialog.h"

#include <QFileDialog>
#include <QSettings>
#include <QWindow>

namespace app {

namespace {

std::unique_ptr<SaveDialog>& installed() {
    static std::unique_ptr<SaveDialog> dialog;
    return dialog;
}

} // namespace

SaveDialog& SaveDialog::current() {
    static PlatformSaveDialog platform;
    return installed() ? *installed() : platform;
}

std::unique_ptr<SaveDialog> SaveDialog::install(std::unique_ptr<SaveDialog> dialog) {
    std::unique_ptr<SaveDialog> previous = std::move(installed());
    installed() = std::move(dialog);
    return previous;
}

std::unique_ptr<QFileDialog> PlatformSaveDialog::create(const SaveRequest& request) {
#ifndef _WIN32
    // Qt's dialog stores its state (the last folder, its history, the view) in the user's
    // QtProject.conf when it is destroyed; the program keeps nothing, so those settings are
    // pointed where no file can be made. Nothing else in the program uses QSettings.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
#endif
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), request.folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                       QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(request.filter);
    dialog->setDirectory(request.folder);
    // A name without a folder goes into the name field as it is.
    dialog->selectFile(request.fileName);
    return dialog;
}

std::optional<QString> PlatformSaveDialog::ask(QWidget* over, const SaveRequest& request) {
    const std::unique_ptr<QFileDialog> dialog = create(request);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (over != nullptr && over->window()->windowHandle() != nullptr) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(over->window()->windowHandle());
    }
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    return files.front();
}

} // namespace app
