#include "jet/Types.h"

#include <algorithm>

namespace jet {

std::size_t fixedSize(ColumnType type) {
    switch (type) {
    case ColumnType::Byte:
        return 1;
    case ColumnType::Integer:
        return 2;
    case ColumnType::Long:
    case ColumnType::Single:
        return 4;
    case ColumnType::Currency:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Numeric:
        return 17;
    default:
        return 0;
    }
}

const char* columnTypeName(ColumnType type) {
    switch (type) {
    case ColumnType::Boolean:
        return "Yes/No";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Long:
        return "Long";
    case ColumnType::Currency:
        return "Currency";
    case ColumnType::Single:
        return "Single";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "Date/Time";
    case ColumnType::Binary:
        return "Binary";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Ole:
        return "OLE";
    case ColumnType::Memo:
        return "Memo";
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Numeric:
        return "Decimal";
    }
    return "Unknown";
}

std::string guidText(const Bytes& v) {
    if (v.size() != 16) {
        return {};
    }
    static const char* hex = "0123456789ABCDEF";
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string out = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.push_back('-');
        }
        const std::uint8_t b = v[static_cast<std::size_t>(order[i])];
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    out.push_back('}');
    return out;
}

std::string decimalText(const Decimal& value) {
    std::array<std::uint32_t, 3> words = value.magnitude;
    std::string digits;
    bool more = true;
    while (more) { // at most 29 digits: 96 bits
        std::uint64_t remainder = 0;
        more = false;
        for (std::size_t k = 3; k-- > 0;) {
            const std::uint64_t current = (remainder << 32) | words[k];
            words[k] = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
            more = more || words[k] != 0;
        }
        digits.push_back(static_cast<char>('0' + remainder));
    }
    const std::size_t scale = std::min<std::size_t>(value.scale, 38);
    while (digits.size() <= scale) {
        digits.push_back('0');
    }
    std::reverse(digits.begin(), digits.end());
    std::string whole = digits.substr(0, digits.size() - scale);
    std::string fraction = digits.substr(digits.size() - scale);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string out;
    if (value.negative && !(whole == "0" && fraction.empty())) {
        out.push_back('-');
    }
    out += whole;
    if (!fraction.empty()) {
        out.push_back('.');
        out += fraction;
    }
    return out;
}

} // namespace jet
