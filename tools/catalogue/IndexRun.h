#pragma once

#include "Arguments.h"
#include "PaperReader.h"
#include "ProgressLine.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace cataloguetool {

// What an index run did.
struct IndexOutcome {
    int code = 0;           // the index command's exit code
    bool committed = false; // the new index replaced the previous one
    std::size_t indexed = 0;
    std::size_t withoutText = 0;
    std::size_t failed = 0;
};

// --jobs N of a command that reads papers: from 1 to 256, one a processor by default.
std::optional<std::size_t> jobsOption(const Arguments& arguments, const char* command,
                                      std::FILE* err);

// Builds the text index of a program folder as the index command does, with threads threads,
// each paper's reading within limits; each paper it leaves out is a line on err.
IndexOutcome writeIndex(const std::string& folder, unsigned threads, const ReadLimits& limits,
                        std::FILE* err, ProgressLine& progress);

} // namespace cataloguetool
