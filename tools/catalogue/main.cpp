#include "CatalogueTool.h"

#include "text/WideText.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {

// The arguments as UTF-8, as the tool takes every name: main's own are in the ANSI code page,
// which cannot hold Persian letters.
std::vector<std::string> utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(text::fromWide(wide[i]));
    }
    LocalFree(wide);
    return args;
}

} // namespace

int main() {
    // The output is UTF-8 with '\n' line ends, byte for byte as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    return cataloguetool::run(utf8Arguments(), stdout, stderr);
}

#else

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cataloguetool::run(args, stdout, stderr);
}

#endif
