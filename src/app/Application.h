#pragma once

#include <QApplication>
#include <QString>

class QLocale;
class QTranslator;

namespace app {

// The program: start-up, the run loop and shut-down.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Installs Qt's translation of its own texts for locale from Qt's translations folder: the
    // translator, owned by the application, or nullptr when there is none.
    static QTranslator* installQtTranslation(const QLocale& locale);

    // The folder of the running executable, ending in a separator.
    static QString programFolder();
    // The folder of an executable's path, with native separators, ending in one: a drive root
    // or the file system's root stays as it is.
    static QString folderOf(const QString& executable);

    // Creates the main window for the program folder (which runs the start-up load while it is
    // hidden), shows it centred and runs until it is closed: 0. A failed start-up shows the
    // start-up error box instead, and the window is never shown: 1.
    int run(const QString& programFolder);

    // An error that escapes a handler is shown in the plain box, and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace app
