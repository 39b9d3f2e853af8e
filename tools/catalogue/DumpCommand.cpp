#include "Arguments.h"
#include "CatalogueTool.h"
#include "ValueText.h"

#include "jet/Database.h"
#include "jet/Text.h"

namespace cataloguetool {

namespace {

const char* const kTablesHelp = "usage: paperdesk-catalogue tables FILE\n"
                                "\n"
                                "Prints the user tables of a Jet database, one a line.\n";

const char* const kDumpHelp =
    "usage: paperdesk-catalogue dump FILE [--table NAME] [--format jsonl|csv]\n"
    "\n"
    "Prints a table (default: articles) in storage order.\n"
    "  jsonl  one JSON object a row, keys the column names in column order; numbers as JSON\n"
    "         numbers, Yes/No as true/false, null as null, Date/Time as ISO 8601 text, binary\n"
    "         as base64 text, Decimal as exact decimal text (the default format)\n"
    "  csv    RFC 4180 with a header row; null is an empty unquoted field, empty text \"\"\n";

} // namespace

int tablesCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed = parseCommand({"tables", kTablesHelp, {}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const std::string& file = parsed->positional[0];
    try {
        const jet::Database database = jet::Database::open(file);
        Output output(out);
        for (const auto& name : database.tableNames()) {
            jet::appendUtf8(output.buffer(), name);
            output.buffer().push_back('\n');
        }
        output.flush();
        return output.failed() ? kExitProblems : kExitOk;
    } catch (const jet::Error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", file.c_str(), e.what());
        return kExitProblems;
    }
}

int dumpCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed =
        parseCommand({"dump", kDumpHelp, {"--table", "--format"}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const std::string format = parsed->option("--format").value_or("jsonl");
    if (format != "jsonl" && format != "csv") {
        std::fprintf(err, "paperdesk-catalogue dump: unknown format '%s' (jsonl or csv)\n",
                     format.c_str());
        return kExitUsage;
    }
    const bool csv = format == "csv";
    const std::string& file = parsed->positional[0];
    const std::string tableName = parsed->option("--table").value_or("articles");
    try {
        const jet::Database database = jet::Database::open(file);
        const auto table = database.findTable(jet::fromUtf8(tableName));
        if (!table) {
            std::fprintf(err, "paperdesk-catalogue: %s: no table '%s'\n", file.c_str(),
                         tableName.c_str());
            return kExitProblems;
        }
        const auto& columns = table->columns();
        // Keys and header cells are the same for every row: made once.
        std::vector<std::string> keys;
        for (const auto& column : columns) {
            std::string key;
            appendJsonString(key, jet::toUtf8(column.name));
            keys.push_back(std::move(key));
        }
        Output output(out);
        std::string& buffer = output.buffer();
        if (csv) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    buffer.push_back(',');
                }
                appendCsvText(buffer, columns[i].name);
            }
            buffer += "\r\n";
        }
        jet::RowCursor cursor = table->rows();
        while (cursor.next()) {
            if (csv) {
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (i > 0) {
                        buffer.push_back(',');
                    }
                    appendCsvValue(buffer, columns[i], cursor.value(i));
                }
                buffer += "\r\n";
            } else {
                buffer.push_back('{');
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    if (i > 0) {
                        buffer.push_back(',');
                    }
                    buffer += keys[i];
                    buffer.push_back(':');
                    appendJsonValue(buffer, columns[i], cursor.value(i));
                }
                buffer += "}\n";
            }
            output.maybeFlush();
        }
        output.flush();
        if (output.failed()) {
            std::fprintf(err, "paperdesk-catalogue: cannot write the output\n");
            return kExitProblems;
        }
        return kExitOk;
    } catch (const jet::Error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", file.c_str(), e.what());
        return kExitProblems;
    }
}

} // namespace cataloguetool
