#include "app/Application.h"
#include "app/ProgramFile.h"

// Before any other constructor touches the program's pages.
[[gnu::constructor(101)]] static void readProgramFirst() {
    app::readProgramAhead();
}

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    return application.run(app::Application::programFolder());
}
