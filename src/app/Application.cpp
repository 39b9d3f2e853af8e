#include "app/Application.h"

#include "app/MainWindow.h"
#include "app/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installQtTranslation(QLocale::system());
}

QTranslator* Application::installQtTranslation(const QLocale& locale) {
    // Qt's own texts (the boxes' buttons, the save dialog, the field's menu) in the user's
    // language; with a right-to-left language Qt lays its dialogs out from the right, while the
    // main window keeps its geometry. The programs of a disc carry them compiled in.
#ifdef PAPERDESK_QT_TRANSLATIONS_BUILT_IN
    const QString folder = QStringLiteral(":/qt-translations");
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    return translator.release();
}

QString Application::folderOf(const QString& executable) {
    const QString native = QDir::toNativeSeparators(executable);
    return native.left(native.lastIndexOf(QDir::separator()) + 1);
}

QString Application::programFolder() {
#ifdef _WIN32
    // The executable's own path from the system, whatever Qt makes of it: "E:\paperdesk.exe"
    // gives "E:\". A path longer than the buffer is cut short: the buffer grows until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 8; ++tries) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            break;
        }
        if (n < path.size()) {
            path.resize(n);
            return folderOf(QString::fromStdWString(path));
        }
        path.resize(path.size() * 2);
    }
#endif
    return folderOf(applicationFilePath());
}

int Application::run(const QString& programFolder) {
    std::unique_ptr<MainWindow> form;
    try {
        form = std::make_unique<MainWindow>(programFolder);
    } catch (const std::exception& e) {
        MessageBoxes::current().showStartupError(
            startupErrorText(errorKindName(e), QFileInfo(applicationFilePath()).fileName(),
                             reinterpret_cast<quintptr>(&e), QString::fromUtf8(e.what())));
        return 1;
    } catch (...) {
        MessageBoxes::current().showStartupError(startupErrorText(
            QStringLiteral("unknown"), QFileInfo(applicationFilePath()).fileName(), 0, QString()));
        return 1;
    }
    form->showCentred();
    return exec();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportHandlerError(std::current_exception());
        return false;
    }
}

} // namespace app
