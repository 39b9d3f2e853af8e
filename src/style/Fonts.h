#pragma once

#include <QString>
#include <QStringList>

namespace style {

inline const QString listFaceResource = QStringLiteral(":/fonts/NotoSansArabicUI-Regular.ttf");
inline const QString latinFaceResource = QStringLiteral(":/fonts/NotoSans-Regular.ttf");

// The family of the list's Persian face, compiled in and added to the application's fonts on
// first use, so that every platform draws the entries alike whatever faces it has.
QString listFaceFamily();
// The family of the Latin face that matches it (the Persian face has no Latin letters), compiled
// in the same way.
QString latinFaceFamily();
// The list's faces in the order a line takes its glyphs from them.
QStringList listFaceFamilies();

} // namespace style
