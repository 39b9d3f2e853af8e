#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cataloguetool {

// The columns of an organiser's list, whatever its headers call them.
enum class ListColumn : std::size_t { Id, Title, Authors, Type, Pages, File };
inline constexpr std::size_t kListColumnCount = 6;

struct ListColumns {
    std::array<std::optional<std::size_t>, kListColumnCount> index; // cell index of each column
    std::vector<std::string> problems; // one line each: a column missing or given twice

    std::optional<std::size_t> operator[](ListColumn column) const {
        return index[static_cast<std::size_t>(column)];
    }
};

// Matches a header row to the columns, ignoring case, spaces and '_', by the names spreadsheets
// use (English and Persian). id, title, authors and type must be there; pages and file may not.
ListColumns matchListColumns(const std::vector<std::string>& headers);

// How many of the columns the headers name: a row that names two or more is taken for the
// header row, so that a title above the table does not hide it.
std::size_t countListColumns(const std::vector<std::string>& headers);

// "A" for the first cell, "AB" for the 28th, as a spreadsheet names its columns.
std::string columnLetters(std::size_t index);

} // namespace cataloguetool
