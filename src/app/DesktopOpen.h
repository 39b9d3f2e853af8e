#pragma once

#include <QString>

#include <filesystem>

namespace app {

// Hands a local file to the desktop, which opens it with the user's program for its type (the
// shell's "OPEN" on Windows, xdg-open or the portal on Linux) and returns at once, without
// waiting for that program. False when nothing could take the file; the Windows shell's answer
// is not read, so there it is always true.
bool openWithDesktop(const QString& file);

// Conversions between Qt's paths and the core's, in the file system's own encoding.
std::filesystem::path toFsPath(const QString& path);
QString fromFsPath(const std::filesystem::path& path);

} // namespace app
