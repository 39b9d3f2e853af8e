// The rows of a table written: each row's values encoded, its long values placed, and the rows
// placed on the table's data pages.

#include "jet/FileBuilder.h"
#include "jet/Jet4Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jet::detail {

namespace {

// Dates Access accepts: 100-01-01 up to the end of 9999-12-31.
constexpr double kFirstDate = -657434.0;
// Exclusive, so that a time on the last day still passes: 2958465.75 is 18:00 on 9999-12-31, while
// 2958466.0 is refused.
constexpr double kEndOfDates = 2958466.0;

} // namespace

// Encodes and places the rows one at a time through the shared scratch members, then records in
// the plan the row count and the pages used. The table's definition pages must be assigned before
// the call, since the placer takes the first of them.
void FileBuilder::writeRows(TablePlan& table) {
    RowPlacer placer(m_file, table.tdefPage(), false);
    std::vector<RowPlacer> longValuePlacers;
    // One placer for each long-value column, at the same index as in table.longValues; the loop at
    // the end relies on that match.
    longValuePlacers.reserve(table.longValues.size());
    for (std::size_t i = 0; i < table.longValues.size(); ++i) {
        longValuePlacers.emplace_back(m_file, 0, true);
    }
    // m_var only grows, so its buffers keep their capacity from table to table. The flags are
    // sized to exactly this table's variable columns.
    m_var.resize(std::max<std::size_t>(m_var.size(), table.varCount));
    m_varNull.assign(table.varCount, 0);
    m_inline.assign(table.varCount, 0);
    const auto& rows = *table.rows;
    // Checked before any row is encoded; the cast to 32 bits below depends on it.
    if (rows.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw Error(table.label() + " has more rows than a table can hold");
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        encodeRow(table, rows[r], r, longValuePlacers);
        // encodeRow leaves its result in m_row, which the next turn overwrites, so the row is
        // placed at once.
        placer.add(m_row);
    }
    table.rowCount = static_cast<std::uint32_t>(rows.size());
    table.dataPages = placer.pages();
    table.dataPagesWithRoom = placer.pagesWithRoom();
    for (std::size_t i = 0; i < table.longValues.size(); ++i) {
        table.longValues[i].pages = longValuePlacers[i].pages();
        table.longValues[i].pagesWithRoom = longValuePlacers[i].pagesWithRoom();
    }
}

// Checks one value against its column and stores it. Fixed types go straight into m_row at their
// offset, variable ones into m_var for encodeRow to append later. Either way the column's mask bit
// is set; a Boolean is nothing but that bit. Every mismatch ends in fail(), which does not return,
// so each std::get below a check finds the type it asks for.
void FileBuilder::encodeValue(TablePlan& table, const ColumnPlan& c, const Value& v,
                              std::size_t rowIndex) {
    auto kind = [&](const char* expected) {
        fail(table, rowIndex, c,
             std::string("a ") + columnTypeName(c.type) + " value must be " + expected);
    };
    // Valid only while m_row keeps its size, so nothing here may append to the row. The variable
    // types leave the pointer unused.
    std::uint8_t* fixed = m_row.data() + kWritten.rowColumnCountSize + c.fixedOffset;
    auto setPresent = [&] {
        // Column number 9, for instance, sets bit 1 of mask byte 1.
        m_mask[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
    };
    switch (c.type) {
    case ColumnType::Boolean:
        if (!std::holds_alternative<bool>(v)) {
            kind("true or false (a Yes/No column holds no null)");
        }
        // False leaves the bit clear, just as a null does in other columns, which is why a Yes/No
        // cannot hold null.
        if (std::get<bool>(v)) {
            setPresent();
        }
        return;
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long: {
        if (!std::holds_alternative<std::int64_t>(v)) {
            kind("an integer");
        }
        const std::int64_t n = std::get<std::int64_t>(v);
        if (c.type == ColumnType::Byte) {
            if (n < 0 || n > 255) {
                fail(table, rowIndex, c, std::to_string(n) + " is outside 0..255");
            }
            fixed[0] = static_cast<std::uint8_t>(n);
        } else if (c.type == ColumnType::Integer) {
            if (n < -32768 || n > 32767) {
                fail(table, rowIndex, c, std::to_string(n) + " is outside -32768..32767");
            }
            // The cast keeps the two's complement bits: -1 is stored as 0xFFFF.
            put16(fixed, static_cast<std::uint16_t>(n));
        } else {
            if (n < std::numeric_limits<std::int32_t>::min() ||
                n > std::numeric_limits<std::int32_t>::max()) {
                fail(table, rowIndex, c, std::to_string(n) + " does not fit a Long");
            }
            put32(fixed, static_cast<std::uint32_t>(n));
        }
        setPresent();
        return;
    }
    case ColumnType::Currency:
        if (!std::holds_alternative<Currency>(v)) {
            kind("a Currency");
        }
        put64(fixed, static_cast<std::uint64_t>(std::get<Currency>(v).scaled));
        setPresent();
        return;
    case ColumnType::Single:
    case ColumnType::Double: {
        if (!std::holds_alternative<double>(v)) {
            kind("a floating-point number");
        }
        const double d = std::get<double>(v);
        if (c.type == ColumnType::Single) {
            // Only finite values are tested: infinities and NaN have a Single form and pass
            // through.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
                fail(table, rowIndex, c, "the value is too large for a Single");
            }
            putFloat(fixed, static_cast<float>(d));
        } else {
            putDouble(fixed, d);
        }
        setPresent();
        return;
    }
    case ColumnType::DateTime: {
        if (!std::holds_alternative<DateTime>(v)) {
            kind("a DateTime");
        }
        const double d = std::get<DateTime>(v).days;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(d >= kFirstDate && d < kEndOfDates)) {
            fail(table, rowIndex, c, "the date is outside the years 100 to 9999");
        }
        putDouble(fixed, d);
        setPresent();
        return;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
        if (!std::holds_alternative<std::u16string>(v)) {
            kind("text");
        }
        const std::u16string& s = std::get<std::u16string>(v);
        // The column size is in bytes and is held against the uncompressed length, even if
        // compression would make the text fit. A size of 100 takes 50 UTF-16 units, a surrogate
        // pair counting as two.
        if (c.type == ColumnType::Text && 2 * s.size() > c.size) {
            fail(table, rowIndex, c,
                 "the text of " + std::to_string(s.size()) + " characters is longer than " +
                     std::to_string(c.size / 2));
        }
        encodeJet4Text(s, c.compress, m_var[c.varIndex]);
        break;
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
        if (!std::holds_alternative<Bytes>(v)) {
            kind("bytes");
        }
        const Bytes& b = std::get<Bytes>(v);
        if (c.type == ColumnType::Binary && b.size() > c.size) {
            fail(table, rowIndex, c, "the value is longer than the column");
        }
        m_var[c.varIndex].assign(b.begin(), b.end());
        break;
    }
    default:
        fail(table, rowIndex, c, "the writer does not write this column type");
    }
    // Measures the encoded bytes, so for a compressed Memo it is the compressed length that
    // counts.
    if (isLongValue(c.type) && m_var[c.varIndex].size() > kMaxLongValue) {
        fail(table, rowIndex, c, "the value is longer than 16 MB");
    }
    // Only variable columns get here, the fixed types having returned above.
    m_varNull[c.varIndex] = 0;
    setPresent();
}

// Builds one row in m_row: column count, fixed area, variable data, the variable offsets and their
// count, then the mask. The values must match the table's columns in number and order.
void FileBuilder::encodeRow(TablePlan& table, const std::vector<Value>& values,
                            std::size_t rowIndex, std::vector<RowPlacer>& longValuePlacers) {
    const std::size_t columnCount = table.columns.size();
    if (values.size() != columnCount) {
        throw Error(table.label() + ", row " + std::to_string(rowIndex + 1) + ": " +
                    std::to_string(values.size()) + " values for " + std::to_string(columnCount) +
                    " columns");
    }
    // Zeros the fixed area, so the place of a null fixed column holds zeros rather than bytes of
    // the previous row.
    m_row.assign(kWritten.rowColumnCountSize + table.fixedAreaSize, 0);
    put16(m_row.data(), static_cast<std::uint16_t>(columnCount));
    m_mask.assign((columnCount + 7) / 8, 0);
    // Each variable column counts as null until encodeValue clears its flag. m_var still holds the
    // previous row's bytes, and this flag is what keeps them out of the row.
    std::fill(m_varNull.begin(), m_varNull.end(), 1);
    for (std::size_t i = 0; i < columnCount; ++i) {
        const ColumnPlan& c = table.columns[i];
        const Value* v = &values[i];
        Value assigned;
        // A null takes the next number, and a given number above the last one raises the counter:
        // after 5, a given 9 makes the next null 10, while a given 3 leaves the counter at 5.
        // Repeated numbers are not looked for.
        if (c.autoNumber) {
            if (isNull(*v)) {
                if (table.lastAutoNumber == std::numeric_limits<std::int32_t>::max()) {
                    fail(table, rowIndex, c, "the AutoNumber has run out of numbers");
                }
                assigned = static_cast<std::int64_t>(++table.lastAutoNumber);
                v = &assigned;
            } else if (std::holds_alternative<std::int64_t>(*v)) {
                const std::int64_t n = std::get<std::int64_t>(*v);
                if (n > static_cast<std::int64_t>(table.lastAutoNumber) &&
                    n <= std::numeric_limits<std::int32_t>::max()) {
                    table.lastAutoNumber = static_cast<std::uint32_t>(n);
                }
            }
        }
        // Asked again because an AutoNumber null has a value by now. A null that is allowed just
        // leaves its mask bit clear.
        if (isNull(*v)) {
            if (!c.nullable) {
                fail(table, rowIndex, c, "the column requires a value");
            }
            if (c.type == ColumnType::Boolean) {
                encodeValue(table, c, *v, rowIndex); // reports the missing value
            }
            continue;
        }
        encodeValue(table, c, *v, rowIndex);
    }

    // Must come before the offsets, which are worked out from the sizes the m_var entries have
    // after this call.
    placeLongValues(table, rowIndex, longValuePlacers);

    // A table without variable columns gets no offsets, end or count: its mask follows the fixed
    // area directly.
    if (table.varCount > 0) {
        // Offsets of the variable columns, in index order; a null takes no bytes.
        m_scratch.clear();
        for (std::uint16_t k = 0; k < table.varCount; ++k) {
            append16(m_scratch, static_cast<std::uint16_t>(m_row.size()));
            if (!m_varNull[k]) {
                m_row.insert(m_row.end(), m_var[k].begin(), m_var[k].end());
            }
        }
        append16(m_row, static_cast<std::uint16_t>(m_row.size())); // end of the data
        // The offsets go in last column first, after the end of the data. With fixed data ending
        // at 6, a 3-byte value and then a null, the offsets are 6 and 9 and the end is 9, so the
        // row continues 9, 9, 6 and the count 2, in two bytes each. The null shows as an offset
        // equal to the one after it.
        for (std::size_t k = table.varCount; k-- > 0;) {
            m_row.push_back(m_scratch[2 * k]);
            m_row.push_back(m_scratch[2 * k + 1]);
        }
        append16(m_row, table.varCount);
    }
    m_row.insert(m_row.end(), m_mask.begin(), m_mask.end());
}

} // namespace jet::detail
