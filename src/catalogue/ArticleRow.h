#pragma once

#include "jet/Database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

// The columns of table articles that the entries read.
enum class ArticleColumn { Id, Title, Aut, Pages, Exdata, Filename };
inline constexpr std::size_t kArticleColumnCount = 6;

// The current row of a fill, read by column name as text, integer or Boolean. A failed read
// throws catalogue::Error with the message the user sees.
class ArticleRow {
public:
    ArticleRow(const jet::Table& table, char16_t decimalSeparator);

    // The row the reads look at; set before each row's reads.
    void setCursor(const jet::RowCursor* cursor) { m_cursor = cursor; }

    // The text reading, in a buffer of this object's that the next reading reuses.
    std::u16string_view textReading(ArticleColumn column) const;
    std::u16string asString(ArticleColumn column) const {
        return std::u16string(textReading(column));
    }
    std::int32_t asInteger(ArticleColumn column) const;
    bool asBoolean(ArticleColumn column) const;

    // The column index of a name in the table, if it has one.
    std::optional<std::size_t> index(ArticleColumn column) const {
        return m_index[static_cast<std::size_t>(column)];
    }
    static const char* name(ArticleColumn column);

private:
    std::size_t require(ArticleColumn column) const;

    const jet::Table& m_table;
    const jet::RowCursor* m_cursor = nullptr;
    char16_t m_decimalSeparator;
    mutable std::u16string m_textScratch; // the reader's decoding buffer, kept at its size
    mutable std::u16string m_scratch;     // the readings of other types
    std::array<std::optional<std::size_t>, kArticleColumnCount> m_index{};
};

// The reads of one value, apart from any row (the field reads of the catalogue).
namespace fieldReads {
void appendText(const jet::Column& column, const jet::Value& value, char16_t decimalSeparator,
                std::u16string& out);
std::int32_t integer(const jet::Column& column, const jet::Value& value, char16_t decimalSeparator);
bool boolean(const jet::Column& column, const jet::Value& value);
// The general decimal form of a floating value: up to 15 significant digits, no trailing
// zeros, an exponent only for very large or small values ("1E20", "1.5E-7").
std::u16string generalFloat(double value, char16_t decimalSeparator);
} // namespace fieldReads

} // namespace catalogue
