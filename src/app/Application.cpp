#include "app/Application.h"

#include "app/MessageBoxes.h"
#include "app/TForm_Main.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

QString Application::programFolder() {
    return QDir::toNativeSeparators(applicationDirPath() + QLatin1Char('/'));
}

int Application::run(const QString& programFolder) {
    std::unique_ptr<TForm_Main> form;
    try {
        form = std::make_unique<TForm_Main>(programFolder);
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
