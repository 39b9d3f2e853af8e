#pragma once

#include "PaperText.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace cataloguetool {

// What reading one paper may take. A hostile or broken PDF (a stream that inflates to
// gigabytes of text, forms drawn within forms a million times) costs one paper, never the run.
struct ReadLimits {
    std::size_t memoryMiB = 1024;
    std::chrono::seconds time{120};
    std::size_t textCharacters = 16'000'000; // UTF-16 code units
};

// A paper's text, or why there is none: problem is set (in English, for the tool's report)
// when the paper passed a limit or its reading ended abnormally.
struct LimitedText {
    PaperText paper;
    std::string problem;
};

// Reads papers one at a time in a process of its own (on Linux), under the limits: memory by
// the address space the process may add and by the growth of its resident size during a
// paper, time by a deadline, text by a length. A process that passes a limit is ended with
// everything it started; the next paper gets a new one. Each PaperReader is used by one thread.
class PaperReader {
public:
    explicit PaperReader(const ReadLimits& limits);
    ~PaperReader();
    PaperReader(const PaperReader&) = delete;
    PaperReader& operator=(const PaperReader&) = delete;

    // Starts the reading process now rather than with the first paper, so that it can be made
    // while this process has no other threads.
    void start();

    LimitedText read(const std::filesystem::path& pdf);

    // Makes every read in progress, on any thread, end soon with a problem ("interrupted"):
    // async-signal-safe, for a signal handler.
    static void interruptAll();
    static bool interrupted();
    static void clearInterrupt();

private:
    // Ends the process (at once, or after a moment to end by itself) and returns its wait
    // status.
    int stop(bool killFirst);

    ReadLimits m_limits;
    int m_child = -1;  // process id
    int m_socket = -1; // this side of the pair the process reads and answers on
};

} // namespace cataloguetool
