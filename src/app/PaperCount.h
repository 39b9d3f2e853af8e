#pragma once

#include <QString>

namespace app {

// A number as Persian writes it: Persian digits, thousands parted by the Arabic thousands
// separator (U+066C), "۵۰٬۰۰۰".
QString persianNumber(qsizetype number);

// The count shown in the search bar: "۴۰ مقاله" when the list shows every paper of the
// catalogue, "۶ مقاله از ۴۰" when it shows a part of them.
QString paperCountText(qsizetype shown, qsizetype total);

// What the list area says after a search that matched nothing.
QString noMatchText();

// What the list area says while a search of the papers' text is under way.
QString searchingText();

} // namespace app
