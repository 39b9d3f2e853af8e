#include "app/PaperCount.h"

#include <QLocale>

namespace app {

QString persianNumber(qsizetype number) {
    // Qt's own data of the Persian locale, the same on every platform whatever the system's.
    static const QLocale persian(QLocale::Persian, QLocale::Iran);
    return persian.toString(static_cast<qlonglong>(number));
}

QString paperCountText(qsizetype shown, qsizetype total) {
    if (shown == total) {
        return persianNumber(total) + QStringLiteral(" مقاله");
    }
    return persianNumber(shown) + QStringLiteral(" مقاله از ") + persianNumber(total);
}

QString noMatchText() {
    return QStringLiteral("مقاله‌ای یافت نشد.");
}

QString searchingText() {
    return QStringLiteral("در حال جستجو در متن مقاله‌ها…");
}

} // namespace app
