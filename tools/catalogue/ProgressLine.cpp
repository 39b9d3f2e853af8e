#include "ProgressLine.h"

#include "ReportLines.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cataloguetool {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void ProgressLine::setStage(std::string what, std::string before) {
    m_what = std::move(what);
    m_before = std::move(before);
}

void ProgressLine::begin(std::size_t total) {
    m_total = total;
    m_lastTenth = 0;
    m_start = std::chrono::steady_clock::now();
    m_lastDrawn = {};
}

void ProgressLine::update(std::size_t done, const std::string& current) {
    if (m_mode == Mode::Off) {
        return;
    }
    std::string line =
        m_before + std::to_string(done) + " of " + std::to_string(m_total) + " " + m_what;
    if (m_mode == Mode::Lines) {
        // A line at the start and at each tenth passed, so that a log shows the work moving
        // without a line a paper.
        const std::size_t tenth = m_total == 0 ? 10 : done * 10 / m_total;
        if (done == 0 || tenth > m_lastTenth) {
            m_lastTenth = tenth;
            printLine(m_err, line);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (done > 0 && now - m_lastDrawn < std::chrono::milliseconds(100)) {
        return;
    }
    m_lastDrawn = now;
    if (done > 0 && done <= m_total) {
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        const auto left = static_cast<long long>(elapsed / static_cast<double>(done) *
                                                 static_cast<double>(m_total - done));
        line += ", " + std::to_string(left / 60) + " min " + std::to_string(left % 60) + " s left";
    }
    line += ": " + current;
    std::fprintf(m_err, "\r\x1b[K%s", shownLine(line).c_str());
    std::fflush(m_err);
    m_drawn = true;
}

void ProgressLine::clear() {
    if (m_drawn) {
        std::fputs("\r\x1b[K", m_err);
        std::fflush(m_err);
        m_drawn = false;
    }
}

} // namespace cataloguetool
