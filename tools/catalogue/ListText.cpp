#include "ListText.h"

#include "NearName.h"

#include "jet/CodePages.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cataloguetool {

namespace {

std::size_t lineAt(std::string_view bytes, std::size_t offset, std::size_t unit = 1) {
    std::size_t line = 1;
    for (std::size_t i = 0; i + unit <= offset; i += unit) {
        // A UTF-16 line feed has its zero byte beside it; the low byte is enough to count.
        line += bytes[i] == '\n' || (unit == 2 && bytes[i + 1] == '\n') ? 1 : 0;
    }
    return line;
}

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

[[noreturn]] void fail(std::size_t line, const std::string& what) {
    throw ListTextError("line " + std::to_string(line) + ": " + what);
}

// The first byte at which bytes stop being well-formed UTF-8, or npos.
std::size_t firstInvalidUtf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
        } else if (!text::decodeUtf8(bytes, pos)) {
            return pos;
        }
    }
    return std::string_view::npos;
}

std::string readUtf8(std::string_view bytes, std::string_view whyExpected) {
    const std::size_t bad = firstInvalidUtf8(bytes);
    if (bad != std::string_view::npos) {
        fail(lineAt(bytes, bad), "not valid UTF-8 (byte " +
                                     hexByte(static_cast<unsigned char>(bytes[bad])) + ")" +
                                     std::string(whyExpected));
    }
    return std::string(bytes);
}

std::string readUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        fail(lineAt(bytes, bytes.size() - 1, 2), "the UTF-16 text ends in half a character");
    }
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t unit = unitAt(i);
        char32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const char16_t next = i + 3 < bytes.size() ? unitAt(i + 2) : 0;
            if (unit > 0xDBFF || next < 0xDC00 || next > 0xDFFF) {
                fail(lineAt(bytes, i, 2), "not valid UTF-16 (a lone surrogate)");
            }
            codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00);
            i += 2;
        }
        text::appendUtf8(out, codePoint);
    }
    return out;
}

// Bytes that no text of a list holds: NUL and the C0 controls but tab and line ends. A file
// with them is not Windows-1256 text (it may be UTF-16 without its byte order mark).
std::size_t firstControl(std::string_view bytes) {
    const auto it = std::find_if(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
    });
    return it == bytes.end() ? std::string_view::npos
                             : static_cast<std::size_t>(it - bytes.begin());
}

std::string readWindows1256(std::string_view bytes) {
    const std::size_t bad = firstControl(bytes);
    if (bad != std::string_view::npos) {
        fail(lineAt(bytes, bad), "not Windows-1256 text (control byte " +
                                     hexByte(static_cast<unsigned char>(bytes[bad])) + ")");
    }
    std::u16string wide;
    jet::appendCodePageText(
        1256, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, wide);
    return text::toUtf8(wide);
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// A NUL in text read as UTF-8 means a UTF-16 file that lost its byte order mark.
void refuseNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        fail(lineAt(text, nul), "holds a NUL byte, so it is not text (UTF-16 without its byte "
                                "order mark? give --encoding utf-16le or utf-16be)");
    }
}

} // namespace

ListText decodeListText(std::string_view bytes, std::string_view encoding) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
    constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
    ListText result;
    const std::string name = lowerAscii(encoding);
    if (name.empty()) {
        if (startsWith(bytes, kUtf8Bom)) {
            result.text = readUtf8(bytes.substr(3), ", though the file starts as UTF-8 does");
            result.encoding = "utf-8";
        } else if (startsWith(bytes, kUtf16LeBom) || startsWith(bytes, kUtf16BeBom)) {
            result.text = readUtf16(bytes.substr(2), startsWith(bytes, kUtf16BeBom));
            result.encoding = "utf-16";
        } else if (const std::size_t bad = firstInvalidUtf8(bytes); bad == std::string_view::npos) {
            result.text = std::string(bytes);
            result.encoding = "utf-8";
        } else {
            if (firstControl(bytes) != std::string_view::npos) {
                refuseNul(bytes);
                fail(lineAt(bytes, bad), "not valid UTF-8 (byte " +
                                             hexByte(static_cast<unsigned char>(bytes[bad])) +
                                             ") nor Windows-1256 text; save the list as CSV UTF-8");
            }
            result.text = readWindows1256(bytes);
            result.encoding = "windows-1256";
            result.note = "read as Windows-1256, since it is not UTF-8 (line " +
                          std::to_string(lineAt(bytes, bad)) +
                          "); give --encoding for another encoding";
        }
    } else if (name == "utf-8" || name == "utf8") {
        result.text = readUtf8(startsWith(bytes, kUtf8Bom) ? bytes.substr(3) : bytes, "");
        result.encoding = "utf-8";
    } else if (name == "utf-16" || name == "utf16" || name == "utf-16le" || name == "utf-16be") {
        bool bigEndian = name == "utf-16be";
        if (startsWith(bytes, kUtf16LeBom) || startsWith(bytes, kUtf16BeBom)) {
            bigEndian = startsWith(bytes, kUtf16BeBom);
            bytes.remove_prefix(2);
        }
        result.text = readUtf16(bytes, bigEndian);
        result.encoding = "utf-16";
    } else if (name == "windows-1256" || name == "cp1256" || name == "1256") {
        result.text = readWindows1256(bytes);
        result.encoding = "windows-1256";
    } else {
        throw ListTextError("unknown encoding \"" + std::string(encoding) +
                            "\" (this tool reads utf-8, utf-16 and windows-1256)");
    }
    if (result.encoding != "windows-1256") {
        refuseNul(result.text);
    }
    return result;
}

} // namespace cataloguetool
