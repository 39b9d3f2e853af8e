#include "Arguments.h"
#include "CatalogueTool.h"
#include "ContentHash.h"
#include "IndexRun.h"
#include "PaperReader.h"
#include "PaperRows.h"
#include "PaperText.h"
#include "ProgressLine.h"
#include "ReadAhead.h"
#include "ReportLines.h"

#include "catalogue/ArticleRow.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Connection.h"
#include "papers/PaperError.h"
#include "papers/PaperPath.h"
#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cataloguetool {

namespace {

const char* const kIndexHelp =
    "usage: paperdesk-catalogue index FOLDER [--jobs N] [--paper-memory MIB]\n"
    "                                 [--paper-time SECONDS] [--paper-text CHARACTERS]\n"
    "\n"
    "Builds the index of the papers' text that PaperDesk searches: reads FOLDER/data.mdb as\n"
    "check does, takes the text of each row's paper and writes FOLDER/data-text.idx,\n"
    "replacing the previous index only once the new one is complete, and not at all when no\n"
    "paper could be read. Reports on stderr, with the row's id and paper key, each paper that\n"
    "is missing or cannot be read (damaged or encrypted), which the index leaves out, and each\n"
    "paper that holds no text (scanned pages), which it records without text. --jobs N runs N\n"
    "threads: one writes the index, the others (64 at most) read papers (the default: one per\n"
    "processor).\n"
    "\n"
    "Each paper is read in a process of its own, within limits that a real paper stays far\n"
    "below; a paper that passes one is reported and left out, and the others are indexed:\n"
    "  --paper-memory MIB         memory one paper's reading may take (default 1024)\n"
    "  --paper-time SECONDS       time one paper's reading may take (default 120)\n"
    "  --paper-text CHARACTERS    text one paper may hold (default 16000000)\n"
    "\n"
    "Exit status 0 when every paper was indexed, 1 when some could not be, 2 for a build that\n"
    "cannot extract text or a wrong option, 128 plus the signal's number when a signal\n"
    "(Ctrl+C) ended the run, which leaves the previous index as it was and no file behind.\n";

constexpr unsigned kMaxJobs = 256;

// A paper to index.
struct Job {
    PaperRow row;
    // Its name alone: a path object also holds each of its components as a path, several
    // hundred bytes a paper for as long as the run lasts.
    std::filesystem::path::string_type file;
};

// A paper read and made ready for the index, or why it is not.
struct ReadPaper {
    PaperText::Status status = PaperText::Status::Read;
    textindex::PreparedText text;
    textindex::FileStamp file; // the paper's file as it was before it was read
    std::string problem;       // set when the text cannot go into an index
};

// The reading threads at most: the one writing thread keeps up with about fifteen readers of
// the bench's papers (it adds one in 5 ms, a reader takes 67 ms), four times as many keep it
// busy with papers that take longer to read, and each thread more holds about 0.5 MB of its own
// (its stack, its allocator's arena, the paper it works on) and a reading process.
constexpr unsigned kMaxReaders = 64;

// What the papers read and not yet written may hold, those being read reckoned at the mean so
// far: a bench paper of ten pages holds 0.25 MB once prepared, so that this is some sixty of
// them, more than enough to keep the writer busy while one paper takes long.
constexpr std::size_t kReadAheadBytes = std::size_t{16} << 20;

// Reads the papers on worker threads, each through a reading process of its own, a bounded
// window ahead of the one thread that writes them into the index in catalogue order. The
// workers also fold, compress and cut each text into its trigrams, which would otherwise keep
// the writing thread busy for as long as the reading takes. The window holds at most four papers
// a thread and kReadAheadBytes, so that what waits does not grow with the threads: with more of
// them than the writing keeps up with, it is always full.
class Extraction {
public:
    Extraction(const std::vector<Job>& jobs, unsigned threads, const ReadLimits& limits)
        : m_jobs(jobs), m_window(jobs.size(), std::max<std::size_t>(4 * readers(threads, jobs), 8),
                                 kReadAheadBytes) {
        threads = readers(threads, jobs);
        // Started while this is the process's one thread: a process forked then copies no
        // lock that another thread holds.
        for (unsigned i = 0; i < threads; ++i) {
            m_readers.push_back(std::make_unique<PaperReader>(limits));
            m_readers.back()->start();
        }
        mapLargeBlocksApart();
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, i] { work(*m_readers[i]); });
        }
    }
    ~Extraction() {
        m_window.close();
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    // The text of job i, taken in order: 0, 1, 2, ...; nullopt once the run is interrupted.
    std::optional<ReadPaper> take(std::size_t i) {
        return m_window.take(i, [] { return PaperReader::interrupted(); });
    }

private:
    static unsigned readers(unsigned threads, const std::vector<Job>& jobs) {
        return static_cast<unsigned>(std::min<std::size_t>({threads, jobs.size(), kMaxReaders}));
    }

    // glibc gives each thread an arena of its own, and by default maps a block apart only when
    // it is larger than the largest such block freed so far (the writer's sort buffer, tens of
    // MiB): the blocks of a paper's text then stayed in the reading threads' arenas, scattered
    // among the texts that wait, and the run's peak grew by some 3 MB a reading thread and,
    // as they scattered, with the papers. Mapped apart, they go back to the system when freed.
    // The reading processes, started before, keep the default.
    static void mapLargeBlocksApart() {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 16 << 10);
#endif
    }

    void work(PaperReader& reader) {
        // The papers are hashed in pieces of 64 KiB rather than fileStamp's own 1 MiB a thread,
        // which made the run's peak grow by 1 MiB a reading thread; from a folder on a disk the
        // smaller pieces read as fast.
        std::vector<char> chunk(64 << 10);
        while (const std::optional<std::size_t> i = m_window.claim()) {
            const Job& job = m_jobs[*i];
            ReadPaper text;
            try {
                // Stamped first: a file changed while it is read then shows as changed.
                text.file = fileStamp(job.file, chunk);
                const LimitedText paper = reader.read(job.file);
                text.status = paper.paper.status;
                text.problem = paper.problem;
                if (paper.problem.empty() && paper.paper.status == PaperText::Status::Read) {
                    text.text = textindex::IndexWriter::prepare(paper.paper.text);
                }
            } catch (const textindex::IndexError& e) {
                text.problem = e.what();
            } catch (const std::exception&) {
                text.status = PaperText::Status::Unreadable;
            }
            const std::size_t bytes = text.text.heapBytes() + text.problem.capacity();
            m_window.put(*i, std::move(text), bytes);
        }
    }

    const std::vector<Job>& m_jobs;
    ReadAhead<ReadPaper> m_window;
    std::vector<std::unique_ptr<PaperReader>> m_readers;
    std::vector<std::thread> m_threads;
};

std::string rowLabel(const PaperRow& row) {
    return "row " + std::to_string(row.row) + " (id " + std::to_string(row.id) + ", " +
           papers::withoutNul(text::toUtf8(row.key)) + ")";
}

std::optional<ReadLimits> readLimits(const Arguments& arguments, std::FILE* err) {
    const ReadLimits defaults;
    const auto memory =
        numberOption(arguments, "--paper-memory", defaults.memoryMiB, 1 << 20, "index", err);
    const auto time = memory ? numberOption(arguments, "--paper-time",
                                            static_cast<std::size_t>(defaults.time.count()),
                                            24 * 3600, "index", err)
                             : std::nullopt;
    // The index takes at most 64 MiB of UTF-8 a paper: more characters than that could not go
    // into it anyway.
    const auto text = time ? numberOption(arguments, "--paper-text", defaults.textCharacters,
                                          64 << 20, "index", err)
                           : std::nullopt;
    if (!text) {
        return std::nullopt;
    }
    return ReadLimits{*memory, std::chrono::seconds(static_cast<long long>(*time)), *text};
}

constexpr int kSignals[] = {SIGINT, SIGTERM,
#ifdef SIGHUP
                            SIGHUP
#endif
};

// A signal that would end the tool (Ctrl+C, a closed terminal, kill) ends the reading instead,
// so that the run unwinds: the reading processes are ended and the unfinished index removed.
class SignalsInterrupt {
public:
    SignalsInterrupt() {
        PaperReader::clearInterrupt();
        s_signal = 0;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            m_previous[i] = std::signal(kSignals[i], onSignal);
        }
    }
    ~SignalsInterrupt() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            std::signal(kSignals[i], m_previous[i]);
        }
    }
    SignalsInterrupt(const SignalsInterrupt&) = delete;
    SignalsInterrupt& operator=(const SignalsInterrupt&) = delete;

    static int signal() { return s_signal; }

private:
    static void onSignal(int signal) {
        s_signal = signal;
        PaperReader::interruptAll();
    }
    static inline volatile std::sig_atomic_t s_signal = 0;
    std::array<void (*)(int), std::size(kSignals)> m_previous{};
};

// Removes what an index run that ended abruptly (a power cut, SIGKILL) left beside the index.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    const std::string prefix = std::string(textindex::kFileName) + ".partial-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace

int indexCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed = parseCommand(
        {"index", kIndexHelp, {"--jobs", "--paper-memory", "--paper-time", "--paper-text"}, 1},
        args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (!canExtractText()) {
        std::fputs("paperdesk-catalogue: this build cannot extract text from PDF files; build "
                   "the index with paperdesk-catalogue on Linux\n",
                   err);
        return kExitUsage;
    }
    const auto threads = jobsOption(*parsed, "index", err);
    const auto limits = threads ? readLimits(*parsed, err) : std::nullopt;
    if (!limits) {
        return kExitUsage;
    }
    ProgressLine progress(err,
                          isTerminal(err) ? ProgressLine::Mode::Terminal : ProgressLine::Mode::Off);
    const IndexOutcome outcome =
        writeIndex(parsed->positional[0], static_cast<unsigned>(*threads), *limits, err, progress);
    if (outcome.committed) {
        std::fprintf(out, "%zu papers indexed, %zu without text, %zu not indexed\n",
                     outcome.indexed, outcome.withoutText, outcome.failed);
    }
    return outcome.code;
}

std::optional<std::size_t> jobsOption(const Arguments& arguments, const char* command,
                                      std::FILE* err) {
    return numberOption(arguments, "--jobs",
                        std::clamp(std::thread::hardware_concurrency(), 1u, kMaxJobs), kMaxJobs,
                        command, err);
}

IndexOutcome writeIndex(const std::string& folderArgument, unsigned threads,
                        const ReadLimits& limits, std::FILE* err, ProgressLine& progress) {
    const std::string folder = programFolder(folderArgument);
    const auto folderPath = std::filesystem::u8path(folder);
    IndexOutcome outcome;
    std::size_t& failed = outcome.failed;
    const auto report = [&](const std::string& line) {
        printLine(err, line);
        ++failed;
    };
    std::vector<Job> jobs;
    textindex::FileStamp catalogueFile;
    try {
        std::map<std::int32_t, std::size_t> rowOfId;
        const auto rows = readPaperRows(
            folder, [&](const std::string& line) { report(line); }, &catalogueFile);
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
                    jobs.push_back({row, file.native()});
                } else {
                    report(rowLabel(row) + ": the paper " + shownBelow(file, folderPath) +
                           " is missing");
                }
            } catch (const papers::PaperError& e) {
                report(rowLabel(row) + ": " + refusedPaperText(e));
            }
        }
    } catch (...) {
        outcome.code = catalogueFailure(std::current_exception(), folder, err);
        return outcome;
    }

    std::size_t& indexed = outcome.indexed;
    std::size_t& withoutText = outcome.withoutText;
    const SignalsInterrupt signals;
    removeStaleTemporaries(folderPath);
    try {
        textindex::IndexWriter writer(textindex::indexPath(folderPath));
        writer.recordCatalogue(catalogueFile);
        progress.begin(jobs.size());
        // One of the threads is this one, which writes: more readers than the cores left would
        // slow the writing, which takes most of the time.
        Extraction extraction(jobs, std::max(1u, threads - 1), limits);
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Job& job = jobs[i];
            progress.update(i, shownBelow(job.file, folderPath));
            const std::optional<ReadPaper> taken = extraction.take(i);
            if (!taken || PaperReader::interrupted()) {
                progress.clear();
                break;
            }
            const ReadPaper& paper = *taken;
            const std::string where = rowLabel(job.row) + ": " + shownBelow(job.file, folderPath);
            if (!paper.problem.empty()) {
                progress.clear();
                report(where + ": " + paper.problem + "; it was not indexed");
            } else if (paper.status == PaperText::Status::Read) {
                writer.add(job.row.id, job.row.key, paper.text, paper.file);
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
        if (PaperReader::interrupted()) {
            std::fputs("paperdesk-catalogue: interrupted; the previous index, if any, is left "
                       "as it was\n",
                       err);
            outcome.code = 128 + signals.signal();
            return outcome;
        }
        // Not one paper read of a catalogue that names some is a wrong folder or a disc not
        // yet copied, rather than an index to put over the previous one.
        if (indexed == 0 && failed > 0) {
            progress.clear();
            std::fputs("paperdesk-catalogue: no paper could be indexed; the previous index, if "
                       "any, is left as it was\n",
                       err);
            outcome.code = kExitProblems;
            return outcome;
        }
        progress.update(jobs.size(), "writing the index");
        writer.commit();
        outcome.committed = true;
        progress.clear();
    } catch (const textindex::IndexError& e) {
        progress.clear();
        printLine(err, std::string("paperdesk-catalogue: ") + e.what() +
                           "; the previous index, if any, is left as it was");
        outcome.code = kExitProblems;
        return outcome;
    }
    outcome.code = failed == 0 ? kExitOk : kExitProblems;
    return outcome;
}

} // namespace cataloguetool
