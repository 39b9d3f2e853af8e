#include "Arguments.h"
#include "CatalogueTool.h"
#include "ValueText.h"

#include "jet/Database.h"
#include "platform/BlockRunner.h"
#include "text/Utf8.h"

#include <algorithm>
#include <atomic>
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

// The blocks of one dump, formatted by the calling thread and the workers. None of them waits
// for another while there is work: a thread that finishes the block next in order writes it,
// and the blocks done after it, itself; a thread that finds no block to take (the others
// ahead by the whole window, as when the one holding the next block to write has lost its
// core to other programs) formats that block again itself, and the first text done is the
// one written. A block's text is the same whoever formats it, errors included.
class BlockDump {
public:
    BlockDump(const jet::Table& table, Output& output, const RowWriter& writeRow,
              std::size_t blockCount, unsigned threads)
        : m_table(table), m_output(output), m_writeRow(writeRow), m_blocks(blockCount),
          m_window(2 * std::size_t{threads}) {}

    // Takes part until every block is written or one has failed.
    void work() {
        // A block's text is about as long as the one before it: room for that and a quarter
        // more saves the copies of a string grown from nothing.
        std::size_t lastSize = 0;
        // Called for every row from a copy of this thread's own: the caller's lies on a line
        // that the writing and the lock write to, and every row waited for it to come back.
        const RowWriter writeRow = m_writeRow;
        std::unique_lock lock(m_mutex);
        while (m_written < m_blocks.size() && !m_failure) {
            std::size_t index = 0;
            bool retaken = false;
            if (m_next < m_blocks.size() && m_next < m_written + m_window) {
                index = m_next++;
            } else if (!m_blocks[m_written].done && !m_blocks[m_written].retaken &&
                       m_written < m_next) {
                index = m_written;
                m_blocks[index].retaken = true;
                retaken = true;
            } else if (m_next >= m_blocks.size()) {
                return; // all taken: those who hold the rest write them
            } else {
                ++m_waiting;
                m_moved.wait(lock);
                --m_waiting;
                continue;
            }
            // Formatted in a string of this thread's own: blocks lie side by side, and
            // writing into them in place would bounce their cache lines between cores.
            std::string text;
            if (!m_spare.empty()) {
                text = std::move(m_spare.back());
                m_spare.pop_back();
            }
            lock.unlock();
            text.clear();
            std::exception_ptr error;
            try {
                text.reserve(lastSize + lastSize / 4);
                const std::size_t first = index * kBlockPages;
                jet::RowCursor cursor = m_table.rows(first, first + kBlockPages);
                // A block taken again is given up once the other text of it is done.
                const std::atomic<bool>& done = m_blocks[index].done;
                while (!(retaken && done.load(std::memory_order_relaxed)) && cursor.next()) {
                    writeRow(text, cursor);
                }
            } catch (...) {
                error = std::current_exception();
            }
            lastSize = text.size();
            lock.lock();
            Block& block = m_blocks[index];
            if (block.done) {
                m_spare.push_back(std::move(text)); // formatted twice: the other one is kept
                continue;
            }
            block.text = std::move(text);
            block.error = error;
            block.done = true;
            if (index == m_written && !m_writing) {
                writeDone(lock);
            }
        }
    }

    // The first failure met in order, once work() has returned on every thread.
    std::exception_ptr failure() const { return m_failure; }

private:
    struct Block {
        std::string text;
        std::exception_ptr error;
        std::atomic<bool> done{false}; // looked at without the lock by a thread that retook it
        bool retaken = false;          // taken again by a thread that found no other block to take
    };

    // Writes the blocks done from the next one in order on, the lock held but while writing.
    void writeDone(std::unique_lock<std::mutex>& lock) {
        m_writing = true;
        while (m_written < m_blocks.size() && m_blocks[m_written].done && !m_failure) {
            Block& block = m_blocks[m_written];
            std::string text = std::move(block.text);
            const std::exception_ptr error = block.error;
            lock.unlock();
            // The block's text becomes the output buffer: written, not copied. The buffer
            // written before it is kept for another block.
            m_output.flush();
            m_output.buffer().swap(text);
            if (!error) {
                m_output.maybeFlush();
            }
            lock.lock();
            m_spare.push_back(std::move(text));
            if (error) {
                m_failure = error; // the rows before it are in the output buffer
            } else {
                ++m_written;
            }
        }
        m_writing = false;
        if (m_waiting > 0) {
            m_moved.notify_all();
        }
    }

    const jet::Table& m_table;
    Output& m_output;
    const RowWriter& m_writeRow;
    std::mutex m_mutex;
    std::condition_variable m_moved; // the window moved, or the dump is over
    std::vector<Block> m_blocks;
    // Few blocks ahead of the writing: each holds a string, and each string more is fresh
    // memory that the system zeroes page by page as it is first written.
    const std::size_t m_window;
    std::vector<std::string> m_spare; // the strings of blocks written, their room kept
    std::size_t m_next = 0;           // the next block to take
    std::size_t m_written = 0;        // the blocks before it are written
    bool m_writing = false;
    unsigned m_waiting = 0;
    std::exception_ptr m_failure;
};

void writeRows(const jet::Table& table, Output& output, const RowWriter& writeRow) {
    const std::size_t pages = table.dataPageCount();
    const std::size_t blockCount = (pages + kBlockPages - 1) / kBlockPages;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        {platform::usableCores(), kMaxThreads, blockCount / kBlocksPerThread}));
    if (threads <= 1) {
        jet::RowCursor cursor = table.rows();
        while (cursor.next()) {
            writeRow(output.buffer(), cursor);
            output.maybeFlush();
        }
        return;
    }
    BlockDump dump(table, output, writeRow, blockCount, threads);
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&dump] { dump.work(); });
        } catch (const std::system_error&) {
            break; // the system gives no more threads: those started do the work
        }
    }
    dump.work();
    for (auto& worker : workers) {
        worker.join();
    }
    if (dump.failure()) {
        std::rethrow_exception(dump.failure());
    }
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
