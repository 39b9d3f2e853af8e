#include "app/Application.h"

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    return application.run(app::Application::programFolder());
}
