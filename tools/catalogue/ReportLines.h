#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace cataloguetool {

// A report line as it may reach a terminal: names from the catalogue and the disc are the
// organiser's data, and a control character in one (ESC [2J) would drive the terminal. C0
// controls, DEL and bytes that are not UTF-8 are shown as \xHH, C1 controls as \u00HH.
std::string shownLine(std::string_view text);

// Prints shownLine(line) and a line end.
void printLine(std::FILE* stream, const std::string& line);

// A path below the folder, shown with '/' on every platform, so that a report reads the same
// wherever it was made.
std::string shownBelow(const std::filesystem::path& file, const std::filesystem::path& folder);

// All that a temporary file holds, read from its start.
std::string readBack(std::FILE* file);

// The program folder of a command's FOLDER argument, ending in a separator as the program
// derives its own.
std::string programFolder(std::string folder);

} // namespace cataloguetool
