#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace cataloguetool {

// Whether a stream is a terminal.
bool isTerminal(std::FILE* stream);

// The progress of long work on stderr: on a terminal one line redrawn in place (the count done
// of the total, the time left, the current file); as plain lines, one at each tenth of the
// work, for a log; or nothing.
class ProgressLine {
public:
    enum class Mode { Off, Lines, Terminal };

    ProgressLine(std::FILE* err, Mode mode) : m_err(err), m_mode(mode) {}
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // What is counted ("papers"), and what earlier stages did, shown before the count.
    void setStage(std::string what, std::string before = {});
    // Starts counting towards total, and the clock of the time left.
    void begin(std::size_t total);
    void update(std::size_t done, const std::string& current);
    // Clears the line, before a report line or at the end.
    void clear();

private:
    std::FILE* m_err;
    Mode m_mode;
    std::string m_what = "papers";
    std::string m_before;
    std::size_t m_total = 0;
    std::size_t m_lastTenth = 0;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn{};
};

} // namespace cataloguetool
