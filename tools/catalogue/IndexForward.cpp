// paperdesk-catalogue's index and disc commands as the program runs them: in
// paperdesk-catalogue-index, a program of its own, which reads PDFs. The PDF library and the score
// of libraries it loads would otherwise be loaded by every command, and loading them took longer
// than a dump of a large catalogue spends on its rows.
#include "CatalogueTool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace cataloguetool {

namespace {

constexpr const char* kIndexProgram = "paperdesk-catalogue-index";

// Where the index program lies: beside this program (a build tree), or in the package's
// libexec folder next to the bin folder that holds it (an installed PaperDesk).
std::filesystem::path indexProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    const std::filesystem::path folder = self.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / kIndexProgram, folder.parent_path() / "libexec" / "paperdesk" / kIndexProgram}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs paperdesk-catalogue-index COMMAND ARGS in place of this program.
int forward(const char* command, const std::vector<std::string>& args, std::FILE* out,
            std::FILE* err) {
    const std::filesystem::path program = indexProgram();
    if (program.empty()) {
        std::fprintf(err, "paperdesk-catalogue: %s is not installed beside this program\n",
                     kIndexProgram);
        return kExitProblems;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(const_cast<char*>(command));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::fflush(out);
    std::fflush(err);
    ::execv(program.c_str(), argv.data());
    std::fprintf(err, "paperdesk-catalogue: cannot run %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return kExitProblems;
}

} // namespace

int indexCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    return forward("index", args, out, err);
}

int discCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    return forward("disc", args, out, err);
}

} // namespace cataloguetool
