#include "app/DesktopOpen.h"

#ifdef _WIN32
#include "papers/ShellOpen.h"
#endif

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace app {

bool openWithDesktop(const QString& file) {
#ifdef _WIN32
    // One ShellExecuteW "OPEN", as the core makes it; what the shell answers is not read.
    papers::shellOpen(toFsPath(file));
    return true;
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
#endif
}

std::filesystem::path toFsPath(const QString& path) {
#ifdef _WIN32
    // The core's rules count Windows' own separators, the backslash and the colon.
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace app
