#include "CatalogueTool.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cataloguetool::run(args, stdout, stderr);
}
