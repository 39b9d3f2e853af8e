// Preloaded into the real executable by the damaged-catalogue test: writes the title and text
// of every message box the program makes to standard error, then makes the box as Qt does.
// (The X server shows a box's text only as pixels, and Qt copies it to the clipboard only on
// Windows.)

#include <QMessageBox>

#include <dlfcn.h>

#include <cstdio>

#define PROBE_BOX_CONSTRUCTOR                                                                      \
    "_ZN11QMessageBoxC1ENS_4IconERK7QStringS3_6QFlagsINS_14StandardButtonEEP7QWidgetS4_IN2Qt1"     \
    "0WindowTypeEE"

using BoxConstructor = void (*)(QMessageBox*, QMessageBox::Icon, const QString&, const QString&,
                                QMessageBox::StandardButtons, QWidget*, Qt::WindowFlags);

// QMessageBox::QMessageBox(Icon, const QString&, const QString&, StandardButtons, QWidget*,
// Qt::WindowFlags), under its linker name.
extern "C" void probeBoxConstructor(QMessageBox* self, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QWidget* parent,
                                    Qt::WindowFlags flags) __asm__(PROBE_BOX_CONSTRUCTOR);

extern "C" void probeBoxConstructor(QMessageBox* self, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QWidget* parent, Qt::WindowFlags flags) {
    std::fprintf(stderr, "message box: %s\n%s\nend of message box\n", title.toUtf8().constData(),
                 text.toUtf8().constData());
    std::fflush(stderr);
    static const auto real =
        reinterpret_cast<BoxConstructor>(dlsym(RTLD_NEXT, PROBE_BOX_CONSTRUCTOR));
    real(self, icon, title, text, buttons, parent, flags);
}
