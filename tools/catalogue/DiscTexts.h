#pragma once

#include <string>

namespace cataloguetool {

// autorun.inf of a disc: Windows offers to start paperdesk.exe from it, shows its icon and the
// label. CRLF line ends, as Windows writes it.
std::string autorunText(const std::string& label);

// README.txt of a disc, for the attendees, in Persian and English: how to start the program on
// Windows and on Linux, and what to do when it does not start. UTF-8 with a byte order mark,
// which Notepad needs to show Persian, and CRLF line ends.
std::string attendeeReadme(const std::string& label);

} // namespace cataloguetool
