#include "catalogue/ArticleRow.h"

#include "catalogue/Catalogue.h"
#include "jet/Calendar.h"
#include "text/Utf8.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace catalogue {

namespace {

constexpr ErrorKind kDatabaseError = ErrorKind::Field;
constexpr ErrorKind kConvertError = ErrorKind::Conversion;

const char* const kNames[kArticleColumnCount] = {"id",    "title",  "aut",
                                                 "pages", "exdata", "filename"};

[[noreturn]] void cannotAccess(const jet::Column& column, const char* as) {
    throw Error("Cannot access field '" + text::toUtf8(column.name) + "' as type " + as,
                kDatabaseError);
}

void appendAscii(std::u16string& out, std::string_view text) {
    out.append(text.begin(), text.end());
}

void appendInteger(std::u16string& out, std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    appendAscii(out, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void appendDateTime(std::u16string& out, double days) {
    const auto t = jet::civilFromDays(days);
    if (!t) {
        appendAscii(out, "?");
        return;
    }
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d",
                          static_cast<long long>(t->year), t->month, t->day);
    if (t->hour != 0 || t->minute != 0 || t->second != 0) {
        n += std::snprintf(buffer + n, sizeof buffer - static_cast<std::size_t>(n),
                           " %02d:%02d:%02d", t->hour, t->minute, t->second);
    }
    appendAscii(out, std::string_view(buffer, static_cast<std::size_t>(n)));
}

double decimalToDouble(const jet::Decimal& value) {
    const double magnitude = (static_cast<double>(value.magnitude[2]) * 4294967296.0 +
                              static_cast<double>(value.magnitude[1])) *
                                 4294967296.0 +
                             static_cast<double>(value.magnitude[0]);
    const double scaled = magnitude / std::pow(10.0, value.scale);
    return value.negative ? -scaled : scaled;
}

bool isFloatingType(jet::ColumnType type) {
    return type == jet::ColumnType::Single || type == jet::ColumnType::Double ||
           type == jet::ColumnType::Currency || type == jet::ColumnType::Numeric;
}

bool isTextType(jet::ColumnType type) {
    return type == jet::ColumnType::Text || type == jet::ColumnType::Memo;
}

double floatingValue(const jet::Value& value) {
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* c = std::get_if<jet::Currency>(&value)) {
        return static_cast<double>(c->scaled) / 10000.0;
    }
    if (const auto* n = std::get_if<jet::Decimal>(&value)) {
        return decimalToDouble(*n);
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    return 0;
}

// Text as a decimal integer: optional leading blanks, an optional sign, digits, nothing after.
std::optional<std::int32_t> parseInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - u'0');
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

namespace fieldReads {

std::u16string generalFloat(double value, char16_t decimalSeparator) {
    std::u16string out;
    if (std::isnan(value)) {
        return u"NAN";
    }
    if (std::isinf(value)) {
        return value > 0 ? u"INF" : u"-INF";
    }
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string_view text(buffer, static_cast<std::size_t>(n));
    // "1.5E-07" -> "1.5E-7", "1E+20" -> "1E20"
    const std::size_t e = text.find('E');
    std::string_view mantissa = text.substr(0, e);
    for (char c : mantissa) {
        out.push_back(c == '.' ? decimalSeparator : static_cast<char16_t>(c));
    }
    if (e != std::string_view::npos) {
        out.push_back(u'E');
        std::size_t i = e + 1;
        if (text[i] == '-') {
            out.push_back(u'-');
        }
        if (text[i] == '-' || text[i] == '+') {
            ++i;
        }
        while (i + 1 < text.size() && text[i] == '0') {
            ++i;
        }
        appendAscii(out, text.substr(i));
    }
    return out;
}

void appendText(const jet::Column& column, const jet::Value& value, char16_t decimalSeparator,
                std::u16string& out) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, std::u16string>) {
                out += v;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                appendInteger(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                out += generalFloat(v, decimalSeparator);
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                out += generalFloat(static_cast<double>(v.scaled) / 10000.0, decimalSeparator);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                for (const char c : jet::decimalText(v)) {
                    out.push_back(c == '.' ? decimalSeparator : static_cast<char16_t>(c));
                }
            } else if constexpr (std::is_same_v<T, bool>) {
                appendAscii(out, v ? "True" : "False");
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                appendDateTime(out, v.days);
            } else if constexpr (std::is_same_v<T, jet::Bytes>) {
                if (column.type == jet::ColumnType::Guid && v.size() == 16) {
                    for (const char c : jet::guidText(v)) {
                        out.push_back(static_cast<char16_t>(c));
                    }
                } else {
                    // Binary data read as text: its bytes as characters, as a byte string.
                    for (std::uint8_t b : v) {
                        out.push_back(b);
                    }
                }
            }
        },
        value);
}

std::int32_t integer(const jet::Column& column, const jet::Value& value,
                     char16_t decimalSeparator) {
    // The column's type decides whether it can be read as an integer at all, null or not.
    const bool readable =
        jet::isIntegerType(column.type) || isFloatingType(column.type) || isTextType(column.type);
    if (!readable) {
        cannotAccess(column, "Integer");
    }
    if (jet::isNull(value)) {
        return 0;
    }
    if (jet::isIntegerType(column.type)) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            return static_cast<std::int32_t>(*i);
        }
    }
    if (isFloatingType(column.type)) {
        const double rounded = std::nearbyint(floatingValue(value)); // ties to even
        if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
            return static_cast<std::int32_t>(rounded);
        }
        std::u16string text;
        appendText(column, value, decimalSeparator, text);
        throw Error("'" + text::toUtf8(text) + "' is not a valid integer value", kConvertError);
    }
    if (isTextType(column.type)) {
        if (const auto* s = std::get_if<std::u16string>(&value)) {
            if (auto parsed = parseInteger(*s)) {
                return *parsed;
            }
            throw Error("'" + text::toUtf8(*s) + "' is not a valid integer value", kConvertError);
        }
    }
    cannotAccess(column, "Integer");
}

bool boolean(const jet::Column& column, const jet::Value& value) {
    if (column.type != jet::ColumnType::Boolean && !isTextType(column.type)) {
        cannotAccess(column, "Boolean");
    }
    if (jet::isNull(value)) {
        return false;
    }
    if (column.type == jet::ColumnType::Boolean) {
        if (const auto* b = std::get_if<bool>(&value)) {
            return *b;
        }
    }
    if (isTextType(column.type)) {
        if (const auto* s = std::get_if<std::u16string>(&value)) {
            if (s->empty()) {
                return false;
            }
            const char16_t first = (*s)[0];
            return first == u'T' || first == u't' || first == u'Y' || first == u'y';
        }
    }
    cannotAccess(column, "Boolean");
}

} // namespace fieldReads

ArticleRow::ArticleRow(const jet::Table& table, char16_t decimalSeparator)
    : m_table(table), m_decimalSeparator(decimalSeparator) {
    for (std::size_t i = 0; i < kArticleColumnCount; ++i) {
        const std::string_view n = kNames[i];
        m_index[i] = table.findColumn(std::u16string(n.begin(), n.end()));
    }
}

const char* ArticleRow::name(ArticleColumn column) {
    return kNames[static_cast<std::size_t>(column)];
}

std::size_t ArticleRow::require(ArticleColumn column) const {
    const auto& index = m_index[static_cast<std::size_t>(column)];
    if (!index) {
        throw Error(std::string("ADOQuery1: Field '") + name(column) + "' not found",
                    kDatabaseError);
    }
    return *index;
}

std::u16string_view ArticleRow::textReading(ArticleColumn column) const {
    const std::size_t i = require(column);
    const jet::Column& c = m_table.columns()[i];
    if (isTextType(c.type)) {
        // Decoded into a buffer that only grows: a loop over rows allocates nothing.
        return m_cursor->text(i, m_textScratch).value_or(std::u16string_view()); // null: ""
    }
    m_scratch.clear();
    if (jet::isIntegerType(c.type)) {
        // Read as a number, without a Value made for it: what appendText gives.
        if (const auto number = m_cursor->integer(i)) {
            appendInteger(m_scratch, *number);
        }
    } else if (!m_cursor->isNull(i)) {
        fieldReads::appendText(c, m_cursor->value(i), m_decimalSeparator, m_scratch);
    }
    return m_scratch;
}

std::int32_t ArticleRow::asInteger(ArticleColumn column) const {
    const std::size_t i = require(column);
    const jet::Column& c = m_table.columns()[i];
    if (jet::isIntegerType(c.type)) {
        // What fieldReads::integer gives for these types: the number, 0 for null.
        return static_cast<std::int32_t>(m_cursor->integer(i).value_or(0));
    }
    return fieldReads::integer(c, m_cursor->value(i), m_decimalSeparator);
}

bool ArticleRow::asBoolean(ArticleColumn column) const {
    const std::size_t i = require(column);
    return fieldReads::boolean(m_table.columns()[i], m_cursor->value(i));
}

} // namespace catalogue
