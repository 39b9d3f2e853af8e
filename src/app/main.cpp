#include "app/Application.h"
#include "app/ProgramFile.h"

// Before any constructor touches the program's pages: on Linux among the program's
// pre-initialisers, which the loader calls before the libraries' constructors and the program's
// own start; elsewhere the first constructor.
#ifdef __linux__
// In a section of its own, which the portable program's layout puts where the loader's reads end.
[[gnu::section(".text.paperdesk_ahead")]] static void readProgramFirst(int, char**, char**) {
    app::readProgramAhead();
}
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*s_readProgramFirst)(int, char**,
                                                                     char**) = readProgramFirst;
#else
[[gnu::constructor(101)]] static void readProgramFirst() {
    app::readProgramAhead();
}
#endif

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    return application.run(app::Application::programFolder());
}
