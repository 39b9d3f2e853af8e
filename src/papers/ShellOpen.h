#pragma once

#ifdef _WIN32

#include <filesystem>
#include <functional>

namespace papers {

// The shell call that opens a file with its default handler: ShellExecuteW with the owner
// window, the verb, the file, the parameters, the working folder and the show command. Tests
// put their own function here; by default it is ShellExecuteW itself.
using ShellExecuteCall =
    std::function<void(void* owner, const wchar_t* verb, const wchar_t* file,
                       const wchar_t* parameters, const wchar_t* directory, int showCommand)>;
ShellExecuteCall& shellExecuteCall();

// Asks the shell to open file: verb "OPEN", no owner window, empty (not absent) parameters and
// working folder, shown normally. What the shell returns is its own affair and is not read.
void shellOpen(const std::filesystem::path& file);

} // namespace papers

#endif
