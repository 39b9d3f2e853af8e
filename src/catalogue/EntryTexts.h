#pragma once

#include <string_view>

namespace catalogue::texts {

// The fixed texts of the entries' lines.
inline constexpr std::u16string_view kAuthorsPrefix = u"نویسندگان: ";
inline constexpr std::u16string_view kOralDetails = u" نوع ارائه : شفاهی  :تعداد صفحات";
inline constexpr std::u16string_view kPosterDetails = u" نوع ارائه : پوستر  :تعداد صفحات";
inline constexpr std::u16string_view kPagesLabel = u" :تعداد صفحات";
inline constexpr std::u16string_view kOralFolder = u"oral\\";
inline constexpr std::u16string_view kPosterFolder = u"poster\\";

} // namespace catalogue::texts
