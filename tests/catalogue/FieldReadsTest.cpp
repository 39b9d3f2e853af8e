#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using jet::ColumnType;

jet::Column column(ColumnType type) {
    jet::Column c;
    c.name = u"col";
    c.type = type;
    return c;
}

// What each read gives: a value, or the message of its error.
struct ReadCase {
    const char* label;
    ColumnType type;
    jet::Value value;
    std::u16string text;
    std::variant<std::int32_t, std::string> integer;
    std::variant<bool, std::string> boolean;
};

const std::string kNoInteger = "Cannot access field 'col' as type Integer";
const std::string kNoBoolean = "Cannot access field 'col' as type Boolean";

TEST(FieldReads, EachColumnTypeReadsAsTextIntegerAndBoolean) {
    const ReadCase cases[] = {
        {"long", ColumnType::Long, std::int64_t{-42}, u"-42", -42, kNoBoolean},
        {"byte", ColumnType::Byte, std::int64_t{7}, u"7", 7, kNoBoolean},
        {"integer null", ColumnType::Integer, std::monostate{}, u"", 0, kNoBoolean},
        {"double whole", ColumnType::Double, 12.0, u"12", 12, kNoBoolean},
        {"double half", ColumnType::Double, 12.5, u"12.5", 12, kNoBoolean}, // ties to even
        {"double 13.5", ColumnType::Double, 13.5, u"13.5", 14, kNoBoolean},
        {"double 15 digits", ColumnType::Double, 1.0 / 3.0, u"0.333333333333333", 0, kNoBoolean},
        {"double large", ColumnType::Double, 1e20, u"1E20",
         std::string("'1E20' is not a valid integer value"), kNoBoolean},
        {"double small", ColumnType::Double, 1.5e-7, u"1.5E-7", 0, kNoBoolean},
        {"single", ColumnType::Single, 2.5, u"2.5", 2, kNoBoolean},
        {"currency", ColumnType::Currency, jet::Currency{123400}, u"12.34", 12, kNoBoolean},
        {"text number", ColumnType::Text, std::u16string(u"12"), u"12", 12, false},
        {"text signed", ColumnType::Text, std::u16string(u" -7"), u" -7", -7, false},
        {"text no number", ColumnType::Text, std::u16string(u"12a"), u"12a",
         std::string("'12a' is not a valid integer value"), false},
        {"text empty", ColumnType::Text, std::u16string(), u"",
         std::string("'' is not a valid integer value"), false},
        {"text True", ColumnType::Text, std::u16string(u"True"), u"True",
         std::string("'True' is not a valid integer value"), true},
        {"text yes", ColumnType::Text, std::u16string(u"yes"), u"yes",
         std::string("'yes' is not a valid integer value"), true},
        {"text no", ColumnType::Text, std::u16string(u"no"), u"no",
         std::string("'no' is not a valid integer value"), false},
        {"text null", ColumnType::Text, std::monostate{}, u"", 0, false},
        {"memo", ColumnType::Memo, std::u16string(u"مقاله"), u"مقاله",
         std::string("'مقاله' is not a valid integer value"), false},
        {"yes/no true", ColumnType::Boolean, true, u"True", kNoInteger, true},
        {"yes/no false", ColumnType::Boolean, false, u"False", kNoInteger, false},
        {"yes/no null", ColumnType::Boolean, std::monostate{}, u"", kNoInteger, false},
        {"date", ColumnType::DateTime, jet::DateTime{45292.5}, u"2024-01-01 12:00:00", kNoInteger,
         kNoBoolean},
        {"ole", ColumnType::Ole, jet::Bytes{0x41, 0x42}, u"AB", kNoInteger, kNoBoolean},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const jet::Column col = column(c.type);
        std::u16string text;
        catalogue::fieldReads::appendText(col, c.value, u'.', text);
        EXPECT_EQ(text, c.text);

        std::variant<std::int32_t, std::string> integer;
        try {
            integer = catalogue::fieldReads::integer(col, c.value, u'.');
        } catch (const catalogue::Error& e) {
            integer = std::string(e.what());
        }
        EXPECT_EQ(integer, c.integer);

        std::variant<bool, std::string> boolean;
        try {
            boolean = catalogue::fieldReads::boolean(col, c.value);
        } catch (const catalogue::Error& e) {
            boolean = std::string(e.what());
        }
        EXPECT_EQ(boolean, c.boolean);
    }
}

TEST(FieldReads, FloatingTextUsesTheUsersDecimalSeparator) {
    EXPECT_EQ(catalogue::fieldReads::generalFloat(12.5, u','), u"12,5");
    EXPECT_EQ(catalogue::fieldReads::generalFloat(-0.25, u'٫'), u"-0٫25");
    EXPECT_EQ(catalogue::fieldReads::generalFloat(12.0, u','), u"12");
}

} // namespace
