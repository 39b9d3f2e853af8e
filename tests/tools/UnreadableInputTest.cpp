// Input the tool cannot read as a catalogue: what is no regular file, and a file that another
// program changes while the tool reads it. Each ends in a message and exit code 1, at once.

#ifndef _WIN32

#include "ProgramFolder.h"
#include "ToolRun.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramFolder;

TEST(UnreadableInput, WhatIsNoRegularFileIsRefusedAtOnce) {
    const ProgramFolder folder;
    const auto fifo = folder.root() / "pipe.mdb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* name;
        std::string path;
    } inputs[] = {
        {"pipe", fifo.string()},
        {"device", "/dev/zero"},
        {"folder", folder.root().string()},
    };
    for (const auto& input : inputs) {
        for (const char* command : {"tables", "dump"}) {
            SCOPED_TRACE(std::string(input.name) + ", " + command);
            const auto start = std::chrono::steady_clock::now();
            const tooltest::ToolResult r = tooltest::runTool({command, input.path});
            EXPECT_LT(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                2.0);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(input.path + ": not a regular file"), std::string::npos) << r.err;
        }
    }
}

// An output stream that runs an action at its first write, then keeps what it is given: the
// moment a command has written something is a moment it is still reading.
class TriggeringOutput {
public:
    explicit TriggeringOutput(std::function<void()> action) : m_action(std::move(action)) {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char* data, std::size_t size) -> ssize_t {
            auto* out = static_cast<TriggeringOutput*>(self);
            if (out->m_action) {
                std::exchange(out->m_action, nullptr)();
            }
            out->m_text.append(data, size);
            return static_cast<ssize_t>(size);
        };
        m_stream = fopencookie(this, "w", io);
        std::setvbuf(m_stream, nullptr, _IONBF, 0);
    }
    ~TriggeringOutput() { std::fclose(m_stream); }
    TriggeringOutput(const TriggeringOutput&) = delete;
    TriggeringOutput& operator=(const TriggeringOutput&) = delete;

    std::FILE* stream() const { return m_stream; }
    bool triggered() const { return !m_action; }

private:
    std::function<void()> m_action;
    std::string m_text;
    std::FILE* m_stream = nullptr;
};

std::vector<char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UnreadableInput, AFileChangedWhileReadEndsInAnErrorNotASignal) {
    // Enough rows that dump writes its first output long before it has read them all (a
    // megabyte, or the first of more blocks than its threads read ahead), and that check
    // reports the first missing paper while most rows are still to be read.
    std::vector<testsupport::ArticleRowSpec> rows;
    for (int i = 1; i <= 40000; ++i) {
        const std::u16string n = text::fromUtf8(std::to_string(100000 + i));
        rows.push_back({std::int64_t{i},
                        u"A title long enough to fill the pages of the table quickly " + n,
                        u"Author " + n, std::int64_t{4}, true, u"p" + n + u".pdf"});
    }
    ProgramFolder small;
    small.writeArticles({rows.front()});
    const std::vector<char> smallBytes = fileBytes(small.root() / "data.mdb");

    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } changes[] = {
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 64 * 4096); }},
        {"another file copied over it",
         [&](const fs::path& p) {
             std::ofstream(p, std::ios::binary | std::ios::trunc)
                 .write(smallBytes.data(), static_cast<std::streamsize>(smallBytes.size()));
         }},
    };
    ProgramFolder folder;
    const auto path = folder.root() / "data.mdb";
    const std::string file = path.string();
    for (const auto& change : changes) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"dump", file, "--format", "csv"},
              std::vector<std::string>{"check", folder.path()}}) {
            SCOPED_TRACE(std::string(change.name) + ", " + args[0]);
            folder.writeArticles(rows);
            TriggeringOutput out([&] { change.change(path); });
            std::FILE* err = std::tmpfile();
            const int code = cataloguetool::run(args, out.stream(), err);
            const std::string errors = tooltest::drain(err);
            EXPECT_TRUE(out.triggered());
            EXPECT_EQ(code, 1);
            EXPECT_NE(errors.find("a page of the file could not be read, or the file was changed "
                                  "while it was open"),
                      std::string::npos)
                << errors;
        }
    }
}

} // namespace

#endif
