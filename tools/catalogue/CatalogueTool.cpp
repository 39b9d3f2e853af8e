#include "CatalogueTool.h"

#include <cstring>
#include <exception>
#include <new>

namespace cataloguetool {

namespace {

const char* const kUsage =
    "usage: paperdesk-catalogue COMMAND [ARGS]\n"
    "\n"
    "Builds, reads and checks PaperDesk catalogues (Jet 4 .mdb files) without any database\n"
    "program.\n"
    "\n"
    "commands:\n"
    "  tables FILE                              the user tables, one a line\n"
    "  dump FILE [--table NAME] [--format jsonl|csv]\n"
    "                                           a table's rows in storage order\n"
    "  build CSV -o FILE [--table NAME]         a catalogue from a UTF-8 CSV file\n"
    "  check FOLDER                             checks a program folder's catalogue, papers and\n"
    "                                           text index\n"
    "  index FOLDER [--jobs N]                  builds the index of the papers' text\n"
    "  disc LIST PAPERS -o FOLDER [--iso FILE]  a finished, checked disc from the list of papers\n"
    "                                           and their PDFs (Linux)\n"
    "\n"
    "'paperdesk-catalogue COMMAND --help' describes a command.\n";

} // namespace

void Output::flush() {
    if (!m_buffer.empty()) {
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream) != m_buffer.size()) {
            m_failed = true;
        }
        m_buffer.clear();
    }
    if (std::fflush(m_stream) != 0) {
        m_failed = true;
    }
}

namespace {

int runCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.empty()) {
        std::fputs(kUsage, err);
        return kExitUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, out);
        return kExitOk;
    }
    if (command == "tables") {
        return tablesCommand(rest, out, err);
    }
    if (command == "dump") {
        return dumpCommand(rest, out, err);
    }
    if (command == "build") {
        return buildCommand(rest, out, err);
    }
    if (command == "check") {
        return checkCommand(rest, out, err);
    }
    if (command == "index") {
        return indexCommand(rest, out, err);
    }
#ifndef _WIN32
    if (command == "disc") {
        return discCommand(rest, out, err);
    }
#endif
    std::fprintf(err, "paperdesk-catalogue: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return kExitUsage;
}

} // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // The commands report what they expect; anything else still ends in a message and an exit
    // code, never in an abort.
    try {
        return runCommand(args, out, err);
    } catch (const std::bad_alloc&) {
        std::fputs("paperdesk-catalogue: not enough memory\n", err);
    } catch (const std::exception& e) {
        std::fprintf(err, "paperdesk-catalogue: %s\n", e.what());
    }
    return kExitProblems;
}

} // namespace cataloguetool
