#pragma once

#include "CatalogueTool.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tooltest {

// One run of paperdesk-catalogue in this process: its exit code and what it wrote.
struct ToolResult {
    int code;
    std::string out;
    std::string err;
};

inline std::string drain(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(f);
    return text;
}

inline ToolResult runTool(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = cataloguetool::run(args, out, err);
    return {code, drain(out), drain(err)};
}

} // namespace tooltest
