#include "DiscTexts.h"

#include <string_view>

namespace cataloguetool {

namespace {

// The text with its line ends as CRLF.
std::string withCrlf(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// LABEL in the readme stands for the disc's label.
std::string withLabel(std::string text, const std::string& label) {
    for (std::size_t at = text.find("LABEL"); at != std::string::npos;
         at = text.find("LABEL", at + label.size())) {
        text.replace(at, 5, label);
    }
    return text;
}

constexpr std::string_view kReadme = R"(PaperDesk: LABEL

== فارسی ==

این لوح مقاله‌های پذیرفته‌شدهٔ همایش و برنامهٔ PaperDesk را دارد که فهرست مقاله‌ها را
نشان می‌دهد، در عنوان، نویسندگان و متن مقاله‌ها جست‌وجو می‌کند، مقاله را باز می‌کند و
نسخه‌ای از آن را ذخیره می‌کند. برنامه چیزی نصب نمی‌کند و به اینترنت نیازی ندارد.

ویندوز ۱۰ و ۱۱:
  روی paperdesk.exe دوبار کلیک کنید.

لینوکس (۶۴ بیتی، با glibc 2.34 یا تازه‌تر: Debian 12، Ubuntu 22.04، Fedora 35 و پس از آن‌ها):
  در این پوشه پایانه (Terminal) را باز کنید و بنویسید:
    ./paperdesk

اگر برنامه باز نشد:
- لینوکس، از حافظهٔ USB با قالب FAT32 (پیام «Permission denied»): میزکار، پرونده‌های
  چنین حافظه‌ای را اجراشدنی نمی‌داند. همهٔ این پوشه را در پوشهٔ خانگی خود کپی کنید و در
  پوشهٔ کپی‌شده بنویسید:
    chmod +x paperdesk
    ./paperdesk
- لینوکس، پیام «GLIBC_2.34 not found»: سیستم از برنامه قدیمی‌تر است.
- در هر حال مقاله‌ها پرونده‌های PDF معمولی‌اند، در پوشهٔ articles (در oral ارائه‌های
  شفاهی و در poster پوسترها)، و با هر نمایشگر PDF باز می‌شوند.

پروانه‌های نرم‌افزارهایی که برنامه در خود دارد: NOTICES.txt


== English ==

This disc holds the accepted papers of the conference and PaperDesk, which lists them,
searches their titles, authors and text, opens a paper and saves a copy of it. It installs
nothing and needs no internet.

Windows 10 and 11:
  Double-click paperdesk.exe.

Linux (64-bit, glibc 2.34 or later: Debian 12, Ubuntu 22.04, Fedora 35 and later):
  Open a terminal in this folder and type
    ./paperdesk

If it does not start:
- Linux, from a USB stick formatted FAT32 ("Permission denied"): the desktop mounts such a
  stick so that its files cannot be run. Copy this whole folder to your home folder and, in
  the copy, type
    chmod +x paperdesk
    ./paperdesk
- Linux, "GLIBC_2.34 not found": the system is older than the program.
- Either way, the papers are ordinary PDF files in the folder articles (oral: the oral
  presentations, poster: the posters), which any PDF viewer opens.

The licences of the software the programs carry: NOTICES.txt
)";

} // namespace

std::string autorunText(const std::string& label) {
    return withCrlf("[autorun]\nopen=paperdesk.exe\nicon=paperdesk.exe,0\nlabel=" + label + "\n");
}

std::string attendeeReadme(const std::string& label) {
    return "\xEF\xBB\xBF" + withCrlf(withLabel(std::string(kReadme), label));
}

} // namespace cataloguetool
