#include "app/MessageBoxes.h"

#include "app/TestSeam.h"
#include "catalogue/Catalogue.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

#ifdef PAPERDESK_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <cstring>
#ifdef __GNUG__
#include <cxxabi.h>
#endif
#include <typeinfo>
#ifdef _WIN32
#include <windows.h>
#endif

namespace app {

namespace {

using MessageBoxesSeam = TestSeam<MessageBoxes, PlatformMessageBoxes>;

#ifdef PAPERDESK_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
#endif

// Qt hands the window system the program's name as the title of a window whose title is
// empty; the window's native title is emptied again once the window exists.
void keepTitleEmpty(QWidget& window) {
    const WId id = window.winId();
#ifdef PAPERDESK_HAVE_XCB
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto xid = static_cast<xcb_window_t>(id);
    const xcb_atom_t netName = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, netName, utf8, 8, 0, "");
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xid, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, "");
    xcb_flush(connection);
#elif defined(_WIN32)
    SetWindowTextW(reinterpret_cast<HWND>(id), L"");
#else
    Q_UNUSED(id);
#endif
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
    // Last before it is shown: Qt sets the native title again as the box is set up.
    if (box.windowTitle().isEmpty()) {
        keepTitleEmpty(box);
    }
    box.exec();
}

// The window a box belongs to: the active one, or, while none is, the program's shown main
// window. A report made as the program starts, or a first click under Wine, can come before the
// window system has reported the window active; a box owned by no window then ended up under
// the window activated after it, out of sight, and blocked it.
QWidget* boxOwner() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window &&
            widget->parentWidget() == nullptr) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

MessageBoxes& MessageBoxes::current() {
    return MessageBoxesSeam::current();
}

std::unique_ptr<MessageBoxes> MessageBoxes::install(std::unique_ptr<MessageBoxes> boxes) {
    return MessageBoxesSeam::install(std::move(boxes));
}

std::unique_ptr<QMessageBox> plainBox(const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    // A Persian sentence is laid out from the right whatever the desktop's language; an English
    // one keeps the desktop's direction.
    if (text.isRightToLeft()) {
        box->setLayoutDirection(Qt::RightToLeft);
    }
    return box;
}

void PlatformMessageBoxes::showPlain(const QString& text) {
    const std::unique_ptr<QMessageBox> box = plainBox(text);
    runBox(*box, boxOwner());
}

void PlatformMessageBoxes::showStartupError(const QString& text) {
#ifdef _WIN32
    // The system's own box, as a Windows program's start-up failure shows it.
    const std::wstring wide = text.toStdWString();
    MessageBoxW(nullptr, wide.c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
#else
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                    QMessageBox::Ok);
    runBox(box, nullptr);
#endif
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

QString errorKindName(catalogue::ErrorKind kind) {
    switch (kind) {
    case catalogue::ErrorKind::File:
        return QStringLiteral("EOleException");
    case catalogue::ErrorKind::Field:
        return QStringLiteral("EDatabaseError");
    case catalogue::ErrorKind::Conversion:
        return QStringLiteral("EConvertError");
    }
    return QStringLiteral("unknown");
}

QString errorKindName(const std::exception& error) {
    if (const auto* e = dynamic_cast<const catalogue::Error*>(&error)) {
        return errorKindName(e->kind());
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
