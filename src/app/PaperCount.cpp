#include "app/PaperCount.h"

namespace app {

QString persianNumber(qsizetype number) {
    QString text = QString::number(number);
    for (QChar& c : text) {
        if (c >= u'0' && c <= u'9') {
            c = QChar(static_cast<char16_t>(u'\u06F0' + (c.unicode() - u'0')));
        }
    }
    return text;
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
