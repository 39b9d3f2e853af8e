#include "ValueText.h"

#include "jet/Calendar.h"
#include "text/Utf8.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace cataloguetool {

namespace {

template <typename T> void appendNumber(std::string& out, T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendFloating(std::string& out, const jet::Column& column, double value, bool json) {
    if (!std::isfinite(value)) {
        // JSON has no NaN or infinity; CSV readers expect these spellings.
        const char* text = std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
        if (json) {
            out.push_back('"');
            out += text;
            out.push_back('"');
        } else {
            out += text;
        }
        return;
    }
    if (column.type == jet::ColumnType::Single) {
        appendNumber(out, static_cast<float>(value));
    } else {
        appendNumber(out, value);
    }
}

// Appends one value; json selects quoting of strings.
void appendValue(std::string& out, const jet::Column& column, const jet::Value& value, bool json) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                if (json) {
                    out += "null";
                }
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                appendNumber(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                appendFloating(out, column, v, json);
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                appendCurrency(out, v.scaled);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                if (json) {
                    out.push_back('"');
                }
                out += jet::decimalText(v);
                if (json) {
                    out.push_back('"');
                }
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                if (json) {
                    out.push_back('"');
                }
                appendIsoDateTime(out, v.days);
                if (json) {
                    out.push_back('"');
                }
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                if (json) {
                    appendJsonString(out, text::toUtf8(v));
                } else {
                    appendCsvText(out, v);
                }
            } else if constexpr (std::is_same_v<T, jet::Bytes>) {
                if (json) {
                    out.push_back('"');
                }
                if (column.type == jet::ColumnType::Guid && v.size() == 16) {
                    out += jet::guidText(v);
                } else {
                    appendBase64(out, v);
                }
                if (json) {
                    out.push_back('"');
                }
            }
        },
        value);
}

} // namespace

void appendInteger(std::string& out, std::int64_t value) {
    // Digits from the last, as std::to_chars makes them; appended with their count, which
    // std::string copies in place (a range of pointers goes the long way of replace()).
    char buffer[20];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = '-';
    }
    out.append(p, static_cast<std::size_t>(end - p));
}

void appendCsvValue(std::string& out, const jet::Column& column, const jet::Value& value) {
    appendValue(out, column, value, false);
}

void appendJsonValue(std::string& out, const jet::Column& column, const jet::Value& value) {
    appendValue(out, column, value, true);
}

void appendCsvText(std::string& out, std::u16string_view text) {
    const std::size_t from = out.size();
    text::appendUtf8(out, text);
    quoteCsvField(out, from);
}

void quoteCsvField(std::string& out, std::size_t from) {
    const std::size_t size = out.size();
    if (size == from) {
        out += "\"\"";
        return;
    }
    // Eight bytes at a time: a byte equal to one of the four that need quoting shows as a
    // zero byte of the word xor that byte repeated.
    const auto hasByte = [](std::uint64_t word, std::uint64_t repeated) {
        const std::uint64_t x = word ^ repeated;
        return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
    };
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const char* data = out.data();
    std::size_t i = from;
    bool special = false;
    for (; i + 8 <= size && !special; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        special = hasByte(word, kOnes * ',') || hasByte(word, kOnes * '"') ||
                  hasByte(word, kOnes * '\n') || hasByte(word, kOnes * '\r');
    }
    for (; i < size && !special; ++i) {
        const char c = data[i];
        special = c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    if (!special) {
        return;
    }
    if (std::memchr(data + from, '"', size - from) == nullptr) {
        // No quote to double: the field moves up by one at once, framed in quotes.
        out.resize(size + 2);
        char* p = out.data();
        std::memmove(p + from + 1, p + from, size - from);
        p[from] = '"';
        p[size + 1] = '"';
        return;
    }
    std::size_t quotes = 0;
    for (std::size_t j = from; j < size; ++j) {
        quotes += data[j] == '"' ? 1 : 0;
    }
    // Moved up from the end, each quote doubled, the field framed in quotes.
    out.resize(size + quotes + 2);
    char* p = out.data();
    std::size_t dst = size + quotes + 1;
    p[dst--] = '"';
    for (std::size_t src = size; src-- > from;) {
        p[dst--] = p[src];
        if (p[src] == '"') {
            p[dst--] = '"';
        }
    }
    p[from] = '"';
}

void appendJsonString(std::string& out, std::string_view utf8) {
    out += nlohmann::json(std::string(utf8)).dump();
}

void appendBase64(std::string& out, const jet::Bytes& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(table[(v >> 18) & 63]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back(table[v & 63]);
    }
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = bytes[i] << 16;
        out.push_back(table[(v >> 18) & 63]);
        out.push_back(table[(v >> 12) & 63]);
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out.push_back(table[(v >> 18) & 63]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back('=');
    }
}

void appendIsoDateTime(std::string& out, double days) {
    const auto t = jet::civilFromDays(days);
    if (!t) {
        // Out of any calendar: the raw day count, so nothing is lost.
        appendNumber(out, days);
        return;
    }
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02dT%02d:%02d:%02d",
                          static_cast<long long>(t->year), t->month, t->day, t->hour, t->minute,
                          t->second);
    if (t->millisecond != 0) {
        n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n), ".%03d",
                           t->millisecond);
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

void appendCurrency(std::string& out, std::int64_t scaled) {
    const bool negative = scaled < 0;
    // Work in unsigned so that the most negative value has a magnitude too.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(scaled) + 1 : static_cast<std::uint64_t>(scaled);
    if (negative) {
        out.push_back('-');
    }
    appendNumber(out, magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[5] = {};
        for (int i = 3; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        int len = 4;
        while (len > 0 && digits[len - 1] == '0') {
            --len;
        }
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(len));
    }
}

} // namespace cataloguetool
