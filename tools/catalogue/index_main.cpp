// paperdesk-catalogue-index index|disc ARGS: what `paperdesk-catalogue index ARGS` and
// `paperdesk-catalogue disc ARGS` run.
#include "CatalogueTool.h"

#include <string>

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "index" && command != "disc") {
        std::fputs(
            "usage: paperdesk-catalogue-index index|disc ARGS (run by paperdesk-catalogue)\n",
            stderr);
        return cataloguetool::kExitUsage;
    }
    return cataloguetool::run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
