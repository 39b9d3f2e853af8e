#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// Column type codes as stored in a table definition's column block.
enum class ColumnType : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03, // 16-bit signed
    Long = 0x04,    // 32-bit signed; AutoNumber is a Long with a flag
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    Ole = 0x0B,
    Memo = 0x0C,
    Guid = 0x0F,
    Numeric = 0x10, // the Decimal type
};

// Bytes a value of a fixed-size type takes in a row's fixed area; 0 for the variable types and
// for Yes/No, whose value is its bit in the null mask.
std::size_t fixedSize(ColumnType type);

// Human-readable name of a column type ("Long", "Text", ...); "Unknown" for foreign codes.
const char* columnTypeName(ColumnType type);
// Byte, Integer or Long: the types RowCursor::integer() reads.
inline bool isIntegerType(ColumnType type) {
    return type == ColumnType::Byte || type == ColumnType::Integer || type == ColumnType::Long;
}

struct Column {
    std::u16string name;
    ColumnType type = ColumnType::Text;
    std::uint16_t number = 0; // column number; tables with deleted columns have gaps
    std::uint16_t size = 0;   // bytes as stored (Text(255) = 510 in Jet 4)
    bool fixed = false;       // stored in the fixed area of a row
    bool nullable = true;
    bool autoNumber = false;
    bool compressedUnicode = false; // Jet 4 text compression allowed
    std::uint8_t precision = 0;     // Numeric only
    std::uint8_t scale = 0;         // Numeric only
};

// A Decimal value: 96-bit unsigned magnitude, sign and scale (the number of digits after the
// point).
struct Decimal {
    bool negative = false;
    std::uint8_t scale = 0;
    std::array<std::uint32_t, 3> magnitude{}; // least significant word first
    bool operator==(const Decimal&) const = default;
};

// Currency: a 64-bit integer scaled by 10,000.
struct Currency {
    std::int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// Date/Time: days since 1899-12-30 as Jet stores it (the time is the fraction, whose sign is
// that of the whole value).
struct DateTime {
    double days = 0;
    bool operator==(const DateTime&) const = default;
};

using Bytes = std::vector<std::uint8_t>;

// One stored value. The alternative held follows the column type:
//   Boolean -> bool; Byte, Integer, Long -> std::int64_t; Single, Double -> double;
//   Currency -> Currency; DateTime -> DateTime; Text, Memo -> std::u16string;
//   Binary, Ole, Guid -> Bytes; Numeric -> Decimal. A null holds std::monostate.
// Null and empty text are distinct: empty text is an empty std::u16string.
using Value = std::variant<std::monostate, bool, std::int64_t, double, Currency, DateTime,
                           std::u16string, Bytes, Decimal>;

// The exact decimal text of a Decimal ("-12.5"; no exponent, no trailing zeros after the point).
std::string decimalText(const Decimal& value);

// The registry form of a 16-byte GUID, "{00112233-4455-6677-8899-AABBCCDDEEFF}", whose first
// three groups are stored little-endian; empty for any other length.
std::string guidText(const Bytes& bytes);

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Every failure of the library: a damaged or foreign file, a missing table, bad writer input.
// The message names what is wrong and, where it can, the page.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace jet
