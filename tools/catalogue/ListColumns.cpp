#include "ListColumns.h"

#include "NearName.h"

#include <initializer_list>

namespace cataloguetool {

namespace {

struct ColumnNames {
    const char* role; // as a line names it
    bool required;
    std::initializer_list<const char*> names; // the first ones are said in a line
};

// The names are loose already (see looseName); the first two are shown to the organiser.
const ColumnNames kColumns[kListColumnCount] = {
    {"id",
     true,
     {"ID", "شماره", "no", "number", "num", "nr", "paperid", "paperno", "papernumber", "code", "کد",
      "شمارهمقاله", "کدمقاله"}},
    {"title", true, {"Title", "عنوان", "papertitle", "عنوانمقاله"}},
    {"authors",
     true,
     {"Authors", "نویسندگان", "author", "aut", "writers", "writer", "نویسنده", "نویسندهها",
      "نامنویسندگان", "نامنویسنده"}},
    {"type",
     true,
     {"Type", "نوع ارائه", "presentation", "presentationtype", "exdata", "oral", "نوع", "ارائه",
      "شفاهی"}},
    {"pages",
     false,
     {"Pages", "صفحات", "page", "pagecount", "numberofpages", "صفحه", "تعدادصفحات"}},
    {"file", false, {"File", "نام فایل", "filename", "pdf", "pdffile", "فایل", "فایلpdf"}},
};

std::optional<std::size_t> roleOf(const std::string& header) {
    const std::u32string name = looseName(header);
    for (std::size_t role = 0; role < kListColumnCount; ++role) {
        for (const char* known : kColumns[role].names) {
            if (!name.empty() && name == looseName(known)) {
                return role;
            }
        }
    }
    return std::nullopt;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string headerList(const std::vector<std::string>& headers) {
    std::string list;
    for (const auto& header : headers) {
        if (!header.empty()) {
            list += (list.empty() ? "" : ", ") + quoted(header);
        }
    }
    return list.empty() ? "none" : list;
}

// The one header that holds the names of several columns, when the delimiter was not one a
// list uses between its columns (or the Arabic semicolon of a Persian list separator): the
// delimiter, or empty.
std::string delimiterInside(const std::vector<std::string>& headers) {
    std::size_t named = 0;
    const std::string* only = nullptr;
    for (const auto& header : headers) {
        if (!header.empty()) {
            ++named;
            only = &header;
        }
    }
    if (named != 1) {
        return {};
    }
    for (const char* delimiter : {";", ",", "\t", "|", "\u061B"}) {
        if (only->find(delimiter) != std::string::npos) {
            return delimiter;
        }
    }
    return {};
}

std::string shownDelimiter(const std::string& delimiter) {
    return delimiter == "\t" ? "a tab" : quoted(delimiter);
}

} // namespace

std::string columnLetters(std::size_t index) {
    std::string letters;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

std::size_t countListColumns(const std::vector<std::string>& headers) {
    std::array<bool, kListColumnCount> seen{};
    std::size_t count = 0;
    for (const auto& header : headers) {
        if (const auto role = roleOf(header); role && !seen[*role]) {
            seen[*role] = true;
            ++count;
        }
    }
    return count;
}

ListColumns matchListColumns(const std::vector<std::string>& headers) {
    ListColumns columns;
    std::vector<bool> matched(headers.size(), false);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const auto role = roleOf(headers[i]);
        if (!role) {
            continue;
        }
        matched[i] = true;
        auto& index = columns.index[*role];
        if (index) {
            columns.problems.push_back("columns " + columnLetters(*index) + " and " +
                                       columnLetters(i) + " (" + quoted(headers[*index]) + ", " +
                                       quoted(headers[i]) + ") both give the " +
                                       kColumns[*role].role + "; keep one");
        } else {
            index = i;
        }
    }
    if (const std::string delimiter = delimiterInside(headers);
        !delimiter.empty() && countListColumns(headers) == 0) {
        columns.problems.push_back(
            "the list has one column, " + headerList(headers) + ": its headers seem separated by " +
            shownDelimiter(delimiter) +
            "; save the list with one header a column (CSV with commas, semicolons or tabs)");
        return columns;
    }
    for (std::size_t role = 0; role < kListColumnCount; ++role) {
        if (!kColumns[role].required || columns.index[role]) {
            continue;
        }
        const auto& names = kColumns[role].names;
        std::string line = std::string("the list has no ") + kColumns[role].role +
                           " column; its headers are " + headerList(headers);
        std::string near;
        for (std::size_t i = 0; i < headers.size() && near.empty(); ++i) {
            for (const char* known : names) {
                if (!matched[i] && !headers[i].empty() &&
                    isNearName(looseName(headers[i]), looseName(known))) {
                    near = headers[i];
                    break;
                }
            }
        }
        line += near.empty() ? "" : "; did you mean " + quoted(near) + "?";
        line += std::string(" (a header such as ") + names.begin()[0] + " or " + names.begin()[1] +
                " names it)";
        columns.problems.push_back(std::move(line));
    }
    return columns;
}

} // namespace cataloguetool
