#include "app/MessageBoxes.h"

#include "catalogue/Catalogue.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#ifdef __GNUG__
#include <cxxabi.h>
#endif
#include <typeinfo>

namespace app {

namespace {

std::unique_ptr<MessageBoxes>& installed() {
    static std::unique_ptr<MessageBoxes> boxes;
    return boxes;
}

// A box with no parent widget takes no style sheet from the main window; it is tied to the
// active window only as the window system's transient parent, and centred over it.
void runBox(QMessageBox& box, QWidget* over) {
    box.setWindowModality(Qt::ApplicationModal);
    if (over != nullptr && over->windowHandle() != nullptr) {
        box.winId();
        box.windowHandle()->setTransientParent(over->windowHandle());
        box.adjustSize();
        const QRect frame = over->frameGeometry();
        box.move(frame.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
}

} // namespace

MessageBoxes& MessageBoxes::current() {
    static PlatformMessageBoxes platform;
    return installed() ? *installed() : platform;
}

std::unique_ptr<MessageBoxes> MessageBoxes::install(std::unique_ptr<MessageBoxes> boxes) {
    std::unique_ptr<MessageBoxes> previous = std::move(installed());
    installed() = std::move(boxes);
    return previous;
}

void PlatformMessageBoxes::showPlain(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    runBox(box, QApplication::activeWindow());
}

void PlatformMessageBoxes::showStartupError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                    QMessageBox::Ok);
    runBox(box, nullptr);
}

QString plainMessageText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') {
        return message + u'.';
    }
    return message;
}

QString innermostMessage(const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        const QString innerMessage = innermostMessage(inner);
        if (!innerMessage.isEmpty()) {
            message = innerMessage;
        }
    } catch (...) {
    }
    return message;
}

QString errorKindName(const std::exception& error) {
    if (const auto* e = dynamic_cast<const catalogue::Error*>(&error); e && !e->kind().empty()) {
        return QString::fromStdString(e->kind());
    }
#ifdef __GNUG__
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString kind = QString::fromUtf8(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return kind;
#else
    return QString::fromUtf8(typeid(error).name());
#endif
}

QString startupErrorText(const QString& kind, const QString& module, quintptr position,
                         const QString& message) {
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\n")
                       .arg(kind, module,
                            // Eight hexadecimal digits, as the box has always shown them.
                            QStringLiteral("%1")
                                .arg(position & 0xFFFFFFFFu, 8, 16, QLatin1Char('0'))
                                .toUpper());
    text += message;
    if (!message.isEmpty() && !message.endsWith(u'.')) {
        text += u'.';
    }
    return text;
}

void reportHandlerError(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = innermostMessage(e);
    } catch (...) {
    }
    MessageBoxes::current().showPlain(plainMessageText(message));
}

} // namespace app
