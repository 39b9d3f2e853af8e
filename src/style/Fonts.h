#pragma once

#include <QString>

namespace style {

inline const QString listFaceResource = QStringLiteral(":/fonts/NotoSansArabicUI-Regular.ttf");

// The family of the list's Persian face, compiled in and added to the application's fonts on
// first use, so that every platform draws the entries alike whatever faces it has.
QString listFaceFamily();

} // namespace style
