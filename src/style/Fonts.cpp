#include "style/Fonts.h"

#include <QFontDatabase>

namespace style {

namespace {

// Adds a compiled-in face to the application's fonts; without it, the machine's own face of
// that name still serves.
QString addedFamily(const QString& resource, const QString& name) {
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? name : families.front();
}

} // namespace

QString listFaceFamily() {
    static const QString family =
        addedFamily(listFaceResource, QStringLiteral("Noto Sans Arabic UI"));
    return family;
}

QString latinFaceFamily() {
    static const QString family = addedFamily(latinFaceResource, QStringLiteral("Noto Sans"));
    return family;
}

QStringList listFaceFamilies() {
    return {listFaceFamily(), latinFaceFamily()};
}

} // namespace style
