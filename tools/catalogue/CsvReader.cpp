#include "CsvReader.h"

#include <stdexcept>

namespace cataloguetool {

std::vector<CsvRecord> parseCsv(std::string_view text, char delimiter) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<CsvRecord> records;
    std::size_t i = 0;
    std::size_t line = 1;
    const std::size_t n = text.size();
    while (i < n) {
        CsvRecord record;
        record.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            CsvField field;
            if (i < n && text[i] == '"') {
                field.quoted = true;
                ++i;
                const std::size_t openedOn = line;
                while (true) {
                    if (i >= n) {
                        throw std::runtime_error("line " + std::to_string(openedOn) +
                                                 ": a quoted field is not closed");
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < n && text[i] == '"') {
                            field.text.push_back('"');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') {
                        ++line;
                    }
                    field.text.push_back(c);
                }
                if (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') {
                    throw std::runtime_error("line " + std::to_string(line) +
                                             ": text follows a closing quote");
                }
            } else {
                while (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') {
                    field.text.push_back(text[i++]);
                }
            }
            record.fields.push_back(std::move(field));
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            // End of line or of text.
            if (i < n && text[i] == '\r') {
                ++i;
            }
            if (i < n && text[i] == '\n') {
                ++i;
            }
            ++line;
            endOfRecord = true;
        }
        records.push_back(std::move(record));
    }
    return records;
}

char findCsvDelimiter(std::string_view text) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted; // a doubled quote inside a field toggles twice
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            commas += c == ',' ? 1 : 0;
            semicolons += c == ';' ? 1 : 0;
            tabs += c == '\t' ? 1 : 0;
        }
    }
    if (tabs > commas && tabs >= semicolons) {
        return '\t';
    }
    return semicolons > commas ? ';' : ',';
}

} // namespace cataloguetool
