#include "Arguments.h"
#include "CatalogueTool.h"
#include "ValueText.h"

#include "jet/Database.h"
#include "platform/BlockRunner.h"
#include "text/Utf8.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace cataloguetool {

namespace {

const char* const kTablesHelp = "usage: paperdesk-catalogue tables FILE\n"
                                "\n"
                                "Prints the user tables of a Jet database, one a line.\n";

const char* const kDumpHelp =
    "usage: paperdesk-catalogue dump FILE [--table NAME] [--format jsonl|csv]\n"
    "\n"
    "Prints a table (default: articles) in storage order.\n"
    "  jsonl  one JSON object a row, keys the column names in column order; numbers as JSON\n"
    "         numbers, Yes/No as true/false, null as null, Date/Time as ISO 8601 text, binary\n"
    "         as base64 text, Decimal as exact decimal text (the default format)\n"
    "  csv    RFC 4180 with a header row; null is an empty unquoted field, empty text \"\"\n";

// Rows are formatted in blocks of this many data pages. On a machine with more than one core
// the blocks are formatted by several threads and written in page order, so the output is the
// same as one thread's, byte for byte, failures included.
constexpr std::size_t kBlockPages = 16;
constexpr unsigned kMaxThreads = 12;
// A thread costs about as much to start as a block to format: one only for a few blocks' work.
constexpr std::size_t kBlocksPerThread = 3;

using RowWriter = std::function<void(std::string&, const jet::RowCursor&)>;

void writeRows(const jet::Table& table, Output& output, const RowWriter& writeRow) {
    const std::size_t pages = table.dataPageCount();
    const std::size_t blockCount = (pages + kBlockPages - 1) / kBlockPages;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        {platform::usableCores(), kMaxThreads, blockCount / kBlocksPerThread}));
    const auto oneThread = [&] {
        jet::RowCursor cursor = table.rows();
        while (cursor.next()) {
            writeRow(output.buffer(), cursor);
            output.maybeFlush();
        }
    };
    if (threads <= 1) {
        oneThread();
        return;
    }

    struct Block {
        std::string text;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Block> blocks(blockCount);
    std::mutex mutex;
    std::condition_variable blockDone;   // the writer waits on it, for the block it writes next
    std::condition_variable windowMoved; // the workers wait on it, for room in the window
    std::size_t next = 0;                // the next block to format
    std::size_t written = 0; // blocks before this one are written; workers stay a window ahead
    bool writerWaits = false;
    unsigned workersWaiting = 0;
    bool stop = false;
    // Few blocks ahead of the writer: each holds a string, and each string more is fresh memory
    // that the system zeroes page by page as it is first written.
    const std::size_t window = std::size_t{threads} + 2;
    // The strings of blocks written, their room kept for the blocks to come.
    std::vector<std::string> spare;

    const auto work = [&] {
        // A block's text is about as long as the one before it: room for that and a quarter
        // more saves the copies of a string grown from nothing.
        std::size_t lastSize = 0;
        std::unique_lock lock(mutex);
        while (true) {
            if (!stop && next < blockCount && next >= written + window) {
                ++workersWaiting;
                windowMoved.wait(
                    lock, [&] { return stop || next >= blockCount || next < written + window; });
                --workersWaiting;
            }
            if (stop || next >= blockCount) {
                return;
            }
            const std::size_t index = next++;
            // Formatted in a string of this thread's own: blocks lie side by side, and
            // writing into them in place would bounce their cache lines between cores.
            std::string text;
            if (!spare.empty()) {
                text = std::move(spare.back());
                spare.pop_back();
            }
            lock.unlock();
            text.clear();
            text.reserve(lastSize + lastSize / 4);
            std::exception_ptr error;
            try {
                const std::size_t first = index * kBlockPages;
                jet::RowCursor cursor = table.rows(first, first + kBlockPages);
                while (cursor.next()) {
                    writeRow(text, cursor);
                }
            } catch (...) {
                error = std::current_exception();
            }
            lastSize = text.size();
            lock.lock();
            Block& block = blocks[index];
            block.text = std::move(text);
            block.error = error;
            block.done = true;
            if (writerWaits && index == written) {
                blockDone.notify_one();
            }
        }
    };
    std::vector<std::thread> workers;
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        windowMoved.notify_all();
        for (auto& worker : workers) {
            worker.join();
        }
        workers.clear();
    };
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those started do the work
        }
    }
    if (workers.empty()) {
        oneThread();
        return;
    }
    try {
        for (std::size_t b = 0; b < blockCount; ++b) {
            Block& block = blocks[b];
            {
                std::unique_lock lock(mutex);
                if (!block.done) {
                    writerWaits = true;
                    blockDone.wait(lock, [&] { return block.done; });
                    writerWaits = false;
                }
            }
            // The block's text becomes the output buffer: written, not copied. The buffer
            // written before it is kept for another block.
            output.flush();
            output.buffer().swap(block.text);
            if (block.error) {
                std::rethrow_exception(block.error);
            }
            output.maybeFlush();
            bool wake = false;
            {
                std::lock_guard lock(mutex);
                spare.push_back(std::move(block.text));
                written = b + 1;
                wake = workersWaiting > 0;
            }
            if (wake) {
                windowMoved.notify_one();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace

int tablesCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed = parseCommand({"tables", kTablesHelp, {}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const std::string& file = parsed->positional[0];
    try {
        const jet::Database database = jet::Database::open(file);
        Output output(out);
        for (const auto& name : database.tableNames()) {
            text::appendUtf8(output.buffer(), name);
            output.buffer().push_back('\n');
        }
        database.verify();
        output.flush();
        return output.failed() ? kExitProblems : kExitOk;
    } catch (const jet::Error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", file.c_str(), e.what());
        return kExitProblems;
    }
}

int dumpCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    int exitCode = kExitOk;
    const auto parsed =
        parseCommand({"dump", kDumpHelp, {"--table", "--format"}, 1}, args, out, err, exitCode);
    if (!parsed) {
        return exitCode;
    }
    const std::string format = parsed->option("--format").value_or("jsonl");
    if (format != "jsonl" && format != "csv") {
        std::fprintf(err, "paperdesk-catalogue dump: unknown format '%s' (jsonl or csv)\n",
                     format.c_str());
        return kExitUsage;
    }
    const bool csv = format == "csv";
    const std::string& file = parsed->positional[0];
    const std::string tableName = parsed->option("--table").value_or("articles");
    try {
        const jet::Database database = jet::Database::open(file);
        const auto table = database.findTable(text::fromUtf8(tableName));
        if (!table) {
            std::fprintf(err, "paperdesk-catalogue: %s: no table '%s'\n", file.c_str(),
                         tableName.c_str());
            return kExitProblems;
        }
        const auto& columns = table->columns();
        // Keys and header cells are the same for every row: made once.
        std::vector<std::string> keys;
        for (const auto& column : columns) {
            std::string key;
            appendJsonString(key, text::toUtf8(column.name));
            keys.push_back(std::move(key));
        }
        Output output(out);
        std::string& buffer = output.buffer();
        if (csv) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    buffer.push_back(',');
                }
                appendCsvText(buffer, columns[i].name);
            }
            buffer += "\r\n";
        }
        const RowWriter csvRow = [&columns](std::string& out, const jet::RowCursor& cursor) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    out.push_back(',');
                }
                const jet::ColumnType type = columns[i].type;
                if (type == jet::ColumnType::Text || type == jet::ColumnType::Memo) {
                    // Straight from the page into the output; null stays an empty field.
                    // The conversion tells which characters it saw: the text is looked at
                    // again only when it is empty or holds one that needs quotes.
                    constexpr std::uint64_t kNeedQuotes =
                        (std::uint64_t{1} << ',') | (std::uint64_t{1} << '"') |
                        (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r');
                    const std::size_t from = out.size();
                    std::uint64_t seen = 0;
                    if (cursor.appendTextUtf8(i, out, &seen) &&
                        (out.size() == from || (seen & kNeedQuotes) != 0)) {
                        quoteCsvField(out, from);
                    }
                } else if (jet::isIntegerType(type)) {
                    // Read as a number, without a Value made for it.
                    if (const auto number = cursor.integer(i)) {
                        appendInteger(out, *number); // null stays an empty field
                    }
                } else if (type == jet::ColumnType::Boolean) {
                    out += cursor.boolean(i) ? "true" : "false";
                } else {
                    appendCsvValue(out, columns[i], cursor.value(i));
                }
            }
            out += "\r\n";
        };
        const RowWriter jsonRow = [&columns, &keys](std::string& out,
                                                    const jet::RowCursor& cursor) {
            out.push_back('{');
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (i > 0) {
                    out.push_back(',');
                }
                out += keys[i];
                out.push_back(':');
                if (jet::isIntegerType(columns[i].type)) {
                    if (const auto number = cursor.integer(i)) {
                        appendInteger(out, *number);
                    } else {
                        out += "null";
                    }
                } else if (columns[i].type == jet::ColumnType::Boolean) {
                    out += cursor.boolean(i) ? "true" : "false";
                } else {
                    appendJsonValue(out, columns[i], cursor.value(i));
                }
            }
            out += "}\n";
        };
        writeRows(*table, output, csv ? csvRow : jsonRow);
        database.verify();
        output.flush();
        if (output.failed()) {
            std::fprintf(err, "paperdesk-catalogue: cannot write the output\n");
            return kExitProblems;
        }
        return kExitOk;
    } catch (const jet::Error& e) {
        std::fprintf(err, "paperdesk-catalogue: %s: %s\n", file.c_str(), e.what());
        return kExitProblems;
    }
}

} // namespace cataloguetool
