#pragma once

#include <QString>

class QMessageBox;

#include <exception>
#include <memory>

namespace catalogue {
enum class ErrorKind;
} // namespace catalogue

namespace app {

// The program's two message boxes. Everything that shows one goes through the installed
// implementation, so tests can answer them.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // The plain box: the text, an empty title, no icon, one OK button, modal to the active
    // window.
    virtual void showPlain(const QString& text) = 0;
    // The start-up error box: title "Application Error", the error icon, one OK button,
    // owned by no window.
    virtual void showStartupError(const QString& text) = 0;

    // The implementation in use; the platform's message boxes unless a test installed another.
    static MessageBoxes& current();
    // Installs an implementation (nullptr restores the platform's); returns the previous one.
    static std::unique_ptr<MessageBoxes> install(std::unique_ptr<MessageBoxes> boxes);
};

// Message boxes of the platform's own look: the main window's style does not reach them.
class PlatformMessageBoxes : public MessageBoxes {
public:
    void showPlain(const QString& text) override;
    void showStartupError(const QString& text) override;
};

// The plain box as the platform shows it, right to left for a right-to-left text.
std::unique_ptr<QMessageBox> plainBox(const QString& text);

// The text of the plain box for an error message: a full stop is added when the text is not
// empty and its last character's code lies above that of the full stop.
QString plainMessageText(const QString& message);

// The message of an error, or of the innermost error it wraps that has a non-empty one.
QString innermostMessage(const std::exception& error);

// The kind of an error as the start-up box names it: a catalogue's error by its kind, any
// other by its type.
QString errorKindName(catalogue::ErrorKind kind);
QString errorKindName(const std::exception& error);

// The start-up box's text: "Exception <kind> in module <module> at <position>." and, on a
// second line, the message with a full stop unless it is empty or already ends in one.
QString startupErrorText(const QString& kind, const QString& module, quintptr position,
                         const QString& message);

// Shows an error that escaped a handler in the plain box; the program goes on.
void reportHandlerError(std::exception_ptr error);

// Runs a handler; an error escaping it is shown in the plain box, nothing is undone.
template <typename Handler> void runHandler(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        reportHandlerError(std::current_exception());
    }
}

} // namespace app
