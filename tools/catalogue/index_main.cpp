// paperdesk-catalogue-index ARGS: what `paperdesk-catalogue index ARGS` runs.
#include "CatalogueTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args{"index"};
    args.insert(args.end(), argv + 1, argv + argc);
    return cataloguetool::run(args, stdout, stderr);
}
