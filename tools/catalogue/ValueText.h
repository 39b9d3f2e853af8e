#pragma once

#include "jet/Types.h"

#include <string>

namespace cataloguetool {

// How dump writes values. Numbers in their shortest exact form (a Single as the float it is),
// Currency and Decimal exactly, Date/Time as ISO 8601, binary as base64, Yes/No as true/false.
void appendCsvValue(std::string& out, const jet::Column& column, const jet::Value& value);
void appendJsonValue(std::string& out, const jet::Column& column, const jet::Value& value);

// Quoted for CSV when it must be (a comma, quote or line end), or when it is empty, so that
// empty text stays apart from null.
void appendCsvText(std::string& out, std::u16string_view text);
// The same rule applied in place to the text out holds from position from on, already UTF-8:
// text is converted once, straight into the output, and quoted afterwards in the rare case
// that it needs it.
void quoteCsvField(std::string& out, std::size_t from);
void appendJsonString(std::string& out, std::string_view utf8);

void appendBase64(std::string& out, const jet::Bytes& bytes);
void appendIsoDateTime(std::string& out, double days);
void appendCurrency(std::string& out, std::int64_t scaled);
// A Byte, Integer or Long value, as appendCsvValue and appendJsonValue write it.
void appendInteger(std::string& out, std::int64_t value);

} // namespace cataloguetool
