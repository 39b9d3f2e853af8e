#include "style/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace style {

QString listFaceFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(listFaceResource);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Without the compiled-in face the machine's own of that name still serves.
        return families.isEmpty() ? QStringLiteral("Noto Sans Arabic UI") : families.front();
    }();
    return family;
}

} // namespace style
