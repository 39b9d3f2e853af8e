#include "app/SaveDialog.h"

#include "app/TestSeam.h"

#ifdef _WIN32
#include "app/WindowsSaveDialog.h"
#endif

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QWindow>

namespace app {

namespace {

#ifdef _WIN32
using SaveDialogSeam = TestSeam<SaveDialog, WindowsSaveDialog>;
#else
using SaveDialogSeam = TestSeam<SaveDialog, PlatformSaveDialog>;
#endif

} // namespace

SaveDialog& SaveDialog::current() {
    return SaveDialogSeam::current();
}

std::unique_ptr<SaveDialog> SaveDialog::install(std::unique_ptr<SaveDialog> dialog) {
    return SaveDialogSeam::install(std::move(dialog));
}

SaveFileDialog::SaveFileDialog(const SaveRequest& request)
    : QFileDialog(nullptr, QString(), request.folder), m_proposed(request.fileName) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
               QFileDialog::HideNameFilterDetails);
    setNameFilter(request.filter);
    setDirectory(request.folder);
    if (QAbstractButton* button = acceptButton()) {
        m_saveLabel = button->text();
        button->installEventFilter(this);
    }
    if (QLineEdit* field = nameField()) {
        // After Qt's own handlers, which set the button for the name as Qt reads it.
        connect(field, &QLineEdit::textChanged, this, &SaveFileDialog::keepAcceptButton);
        connect(this, &QFileDialog::directoryEntered, this, &SaveFileDialog::keepAcceptButton);
        // selectFile() would look the name up as a path from the process's folder ("." and
        // ".." name folders there), so the name goes into the field as it is.
        field->setText(request.fileName);
    }
}

QLineEdit* SaveFileDialog::nameField() const {
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QAbstractButton* SaveFileDialog::acceptButton() const {
    const auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
}

bool SaveFileDialog::takesWhole(const QString& name) const {
    if (name.isEmpty() || name.contains(u'/')) {
        return false;
    }
#ifdef _WIN32
    if (name.contains(u'\\') || name.contains(u':')) {
        return false;
    }
#endif
    if (name == m_proposed) {
        return true;
    }
    return !name.startsWith(u'~') && !QFileInfo(directory(), name).isDir();
}

QString SaveFileDialog::acceptedFile() const {
    if (result() != QDialog::Accepted) {
        return {};
    }
    return m_accepted.isEmpty() ? selectedFiles().value(0) : m_accepted;
}

void SaveFileDialog::accept() {
    const QLineEdit* field = nameField();
    const QString name = field != nullptr ? field->text() : QString();
    if (!takesWhole(name)) {
        m_accepted.clear();
        QFileDialog::accept();
        return;
    }
    QString folder = directory().absolutePath();
    if (!folder.endsWith(u'/')) {
        folder += u'/';
    }
    m_accepted = folder + name;
    QDialog::accept();
}

void SaveFileDialog::keepAcceptButton() {
    // Qt disables the button, or names it "Open", for a name it reads as a folder or as
    // nothing; a name taken whole is saved under.
    QAbstractButton* button = acceptButton();
    const QLineEdit* field = nameField();
    if (button == nullptr || field == nullptr || !takesWhole(field->text())) {
        return;
    }
    if (!button->isEnabled()) {
        button->setEnabled(true);
    }
    if (button->text() != m_saveLabel) {
        button->setText(m_saveLabel);
    }
}

bool SaveFileDialog::eventFilter(QObject* watched, QEvent* event) {
    // Qt also sets the button when the folder's listing arrives.
    if (watched == acceptButton() &&
        (event->type() == QEvent::EnabledChange || event->type() == QEvent::Paint)) {
        keepAcceptButton();
    }
    return QFileDialog::eventFilter(watched, event);
}

std::unique_ptr<SaveFileDialog> PlatformSaveDialog::create(const SaveRequest& request) {
#ifndef _WIN32
    // Qt's dialog stores its state (the last folder, its history, the view) in the user's
    // QtProject.conf when it is destroyed; the program keeps nothing, so those settings are
    // pointed where no file can be made. Nothing else in the program uses QSettings.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    }
#endif
    return std::make_unique<SaveFileDialog>(request);
}

std::optional<QString> PlatformSaveDialog::ask(QWidget* over, const SaveRequest& request) {
    const std::unique_ptr<SaveFileDialog> dialog = create(request);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (over != nullptr && over->window()->windowHandle() != nullptr) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(over->window()->windowHandle());
    }
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QString file = dialog->acceptedFile();
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return file;
}

} // namespace app
