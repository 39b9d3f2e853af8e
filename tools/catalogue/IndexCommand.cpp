#include "Arguments.h"
#include "CatalogueTool.h"
#include "PaperRows.h"
#include "PaperText.h"
#include "ReportLines.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Connection.h"
#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cataloguetool {

namespace {

const char* const kIndexHelp =
    "usage: paperdesk-catalogue index FOLDER [--jobs N]\n"
    "\n"
    "Builds the index of the papers' text that PaperDesk searches: reads FOLDER/data.mdb as\n"
    "check does, takes the text of each row's paper and writes FOLDER/data-text.idx,\n"
    "replacing the previous index only once the new one is complete, and not at all when no\n"
    "paper could be read. Reports on stderr, with the row's id and paper key, each paper that\n"
    "is missing or cannot be read (damaged or encrypted), which the index leaves out, and each\n"
    "paper that holds no text (scanned pages), which it records without text. --jobs N runs N\n"
    "threads: one writes the index, the others read papers (the default: one per processor).\n"
    "Exit status 0 when every paper was indexed, 1 when some could not be, 2 for a build that\n"
    "cannot extract text.\n";

constexpr unsigned kMaxJobs = 256;

// A paper to index.
struct Job {
    PaperRow row;
    std::filesystem::path file;
};

// A paper read and made ready for the index, or why it is not.
struct ReadPaper {
    PaperText::Status status = PaperText::Status::Read;
    textindex::PreparedText text;
    std::string problem; // set when the text cannot go into an index
};

// Reads the papers on worker threads, a bounded window ahead of the one thread that writes
// them into the index in catalogue order. The workers also fold, compress and cut each text into
// its trigrams, which would otherwise keep the writing thread busy for as long as the reading
// takes.
class Extraction {
public:
    Extraction(const std::vector<Job>& jobs, unsigned threads)
        : m_jobs(jobs), m_results(jobs.size()), m_window(std::max<std::size_t>(4 * threads, 8)) {
        prepareTextExtraction();
        threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { work(); });
        }
    }
    ~Extraction() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // The text of job i, taken in order: 0, 1, 2, ...
    ReadPaper take(std::size_t i) {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_results[i].has_value(); });
        ReadPaper text = std::move(*m_results[i]);
        m_results[i].reset();
        m_taken = i + 1;
        lock.unlock();
        m_room.notify_all();
        return text;
    }

private:
    void work() {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(m_mutex);
                m_room.wait(lock, [&] {
                    return m_stop || m_next >= m_jobs.size() || m_next < m_taken + m_window;
                });
                if (m_stop || m_next >= m_jobs.size()) {
                    return;
                }
                i = m_next++;
            }
            ReadPaper text;
            try {
                const PaperText paper = extractPaperText(m_jobs[i].file);
                text.status = paper.status;
                if (paper.status == PaperText::Status::Read) {
                    text.text = textindex::IndexWriter::prepare(paper.text);
                }
            } catch (const textindex::IndexError& e) {
                text.problem = e.what();
            } catch (const std::exception&) {
                text.status = PaperText::Status::Unreadable;
            }
            {
                const std::lock_guard lock(m_mutex);
                m_results[i] = std::move(text);
            }
            m_ready.notify_all();
        }
    }

    const std::vector<Job>& m_jobs;
    std::vector<std::optional<ReadPaper>> m_results;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// The papers done of the total, the current file and the time left, on one line of stderr
// redrawn in place, when stderr is a terminal; nothing otherwise.
class Progress {
public:
    Progress(std::FILE* err, std::size_t total)
        : m_err(err), m_total(total), m_shown(isTerminal(err)),
          m_start(std::chrono::steady_clock::now()) {}
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::size_t done, const std::string& current) {
        if (!m_shown) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (done > 0 && now - m_lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        m_lastDrawn = now;
        std::string line = std::to_string(done) + " of " + std::to_string(m_total) + " papers";
        if (done > 0) {
            const double elapsed = std::chrono::duration<double>(now - m_start).count();
            const auto left = static_cast<long long>(elapsed / static_cast<double>(done) *
                                                     static_cast<double>(m_total - done));
            line +=
                ", " + std::to_string(left / 60) + " min " + std::to_string(left % 60) + " s left";
        }
        line += ": " + current;
        std::fprintf(m_err, "\r\x1b[K%s", shownLine(line).c_str());
        std::fflush(m_err);
        m_drawn = true;
    }
    // Clears the line, before a report line or at the end.
    void clear() {
        if (m_drawn) {
            std::fputs("\r\x1b[K", m_err);
            std::fflush(m_err);
            m_drawn = false;
        }
    }

private:
    std::FILE* m_err;
    std::size_t m_total;
    bool m_shown;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDrawn{};
};

std::string rowLabel(const PaperRow& row) {
    return "row " + std::to_string(row.row) + " (id " + std::to_string(row.id) + ", " +
           papers::withoutNul(text::toUtf8(row.key)) + ")";
}

std::optional<unsigned> jobCount(const Arguments& arguments, std::FILE* err) {
    const auto given = arguments.option("--jobs");
    if (!given) {
        return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxJobs);
    }
    unsigned value = 0;
    bool valid = !given->empty() && given->size() <= 3;
    for (const char c : *given) {
        valid = valid && c >= '0' && c <= '9';
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || value < 1 || value > kMaxJobs) {
        std::fprintf(err, "paperdesk-catalogue index: --jobs takes a number from 1 to %u\n",
                     kMaxJobs);
        return std::nullopt;
    }
    return value;
}

} // namespace

int indexCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed =
        parseCommand({"index", kIndexHelp, {"--jobs"}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (!canExtractText()) {
        std::fputs("paperdesk-catalogue: this build cannot extract text from PDF files; build "
                   "the index with paperdesk-catalogue on Linux\n",
                   err);
        return kExitUsage;
    }
    const auto threads = jobCount(*parsed, err);
    if (!threads) {
        return kExitUsage;
    }
    const std::string folder = programFolder(parsed->positional[0]);
    const auto folderPath = std::filesystem::u8path(folder);

    std::size_t failed = 0;
    const auto report = [&](const std::string& line) {
        printLine(err, line);
        ++failed;
    };
    std::vector<Job> jobs;
    try {
        std::map<std::int32_t, std::size_t> rowOfId;
        const auto rows = readPaperRows(folder, [&](const std::string& line) { report(line); });
        for (const auto& row : rows) {
            const auto [seen, fresh] = rowOfId.try_emplace(row.id, row.row);
            if (!fresh) {
                report(rowLabel(row) + ": id " + std::to_string(row.id) + " is used by row " +
                       std::to_string(seen->second) + " too; only that row's paper is indexed");
                continue;
            }
            try {
                auto file = papers::locatePaper(folderPath, row.key);
                std::error_code ec;
                if (std::filesystem::is_regular_file(file, ec)) {
                    jobs.push_back({row, std::move(file)});
                } else {
                    report(rowLabel(row) + ": the paper " + shownBelow(file, folderPath) +
                           " is missing");
                }
            } catch (const papers::PaperError& e) {
                report(rowLabel(row) + ": " + refusedPaperText(e));
            }
        }
    } catch (...) {
        return catalogueFailure(std::current_exception(), folder, err);
    }

    std::size_t indexed = 0;
    std::size_t withoutText = 0;
    try {
        textindex::IndexWriter writer(textindex::indexPath(folderPath));
        Progress progress(err, jobs.size());
        // One of the threads is this one, which writes: more readers than the cores left would
        // slow the writing, which takes most of the time.
        Extraction extraction(jobs, std::max(1u, *threads - 1));
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Job& job = jobs[i];
            progress.update(i, shownBelow(job.file, folderPath));
            const ReadPaper paper = extraction.take(i);
            const std::string where = rowLabel(job.row) + ": " + shownBelow(job.file, folderPath);
            if (!paper.problem.empty()) {
                progress.clear();
                report(where + ": " + paper.problem + "; it was not indexed");
            } else if (paper.status == PaperText::Status::Read) {
                writer.add(job.row.id, job.row.key, paper.text);
                ++indexed;
                if (paper.text.empty()) {
                    ++withoutText;
                    progress.clear();
                    printLine(err, where + " holds no text (scanned pages?); recorded without "
                                           "text");
                }
            } else {
                progress.clear();
                report(where + (paper.status == PaperText::Status::Encrypted
                                    ? " is encrypted; it was not indexed"
                                    : " is not a readable PDF; it was not indexed"));
            }
        }
        // Not one paper read of a catalogue that names some is a wrong folder or a disc not
        // yet copied, rather than an index to put over the previous one.
        if (indexed == 0 && failed > 0) {
            progress.clear();
            std::fputs("paperdesk-catalogue: no paper could be indexed; the previous index, if "
                       "any, is left as it was\n",
                       err);
            return kExitProblems;
        }
        progress.update(jobs.size(), "writing the index");
        writer.commit();
    } catch (const textindex::IndexError& e) {
        printLine(err, std::string("paperdesk-catalogue: ") + e.what() +
                           "; the previous index, if any, is left as it was");
        return kExitProblems;
    }
    std::fprintf(out, "%zu papers indexed, %zu without text, %zu not indexed\n", indexed,
                 withoutText, failed);
    return failed == 0 ? kExitOk : kExitProblems;
}

} // namespace cataloguetool
