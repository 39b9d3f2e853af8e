#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cataloguetool {

// Exit codes of paperdesk-catalogue.
enum ExitCode { kExitOk = 0, kExitProblems = 1, kExitUsage = 2 };

// Runs one command line (without the program name) with its output and errors on the given
// streams; returns the exit code.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The commands, for run().
int tablesCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int dumpCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int buildCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int checkCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int indexCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
int discCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Buffered output: a large buffer flushed to a stream, so that dumping millions of values
// costs few writes.
class Output {
public:
    explicit Output(std::FILE* stream) : m_stream(stream) { m_buffer.reserve(kFlushAt + 4096); }
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& buffer() { return m_buffer; }
    void maybeFlush() {
        if (m_buffer.size() >= kFlushAt) {
            flush();
        }
    }
    void flush();
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::FILE* m_stream;
    std::string m_buffer;
    bool m_failed = false;
};

} // namespace cataloguetool
