// A file that another program cuts short or rewrites while the reader has it open: the reads
// that follow fail with the reader's error, for good, and the process goes on.

#ifndef _WIN32

#include "ReaderTestSupport.h"

#include <chrono>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRows = 3000; // about 40 data pages

jet::TableSpec rowsTitled(const std::u16string& prefix) {
    jet::TableSpec spec{u"articles",
                        {jettest::column(u"id", jet::ColumnType::Long),
                         jettest::column(u"title", jet::ColumnType::Text)},
                        {}};
    for (int i = 0; i < kRows; ++i) {
        spec.rows.push_back({std::int64_t{i}, prefix + text::fromUtf8(std::to_string(100000 + i))});
    }
    return spec;
}

void overwrite(const fs::path& path, const Bytes& bytes, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

struct Change {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

bool isUnreadable(const std::string& message) {
    return message.find("a page of the file could not be read, or the file was changed while it "
                        "was open") != std::string::npos;
}

TEST(ReaderChangedFile, ReadsAfterTheFileChangedFailForGood) {
    const jettest::TemporaryDatabase other({rowsTitled(u"other ")});
    const Bytes otherBytes = readertest::readFile(other.path());
    const jettest::TemporaryDatabase small({jet::TableSpec{
        u"articles", {jettest::column(u"id", jet::ColumnType::Long)}, {{std::int64_t{1}}}}});
    const Bytes smallBytes = readertest::readFile(small.path());

    const Change changes[] = {
        {"cut short to four pages",
         [](const fs::path& p) { fs::resize_file(p, 4 * readertest::patch::kPage); }},
        {"rewritten with a smaller file (cp)",
         [&](const fs::path& p) { overwrite(p, smallBytes, O_TRUNC); }},
        {"rewritten in place, as long as before",
         [&](const fs::path& p) { overwrite(p, otherBytes, 0); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const jettest::TemporaryDatabase file({rowsTitled(u"first ")});
        ASSERT_EQ(fs::file_size(file.path()), otherBytes.size());
        // An earlier time of change, so that the rewrite gives another even on a coarse clock.
        fs::last_write_time(file.path(), fs::last_write_time(file.path()) - std::chrono::hours(1));

        const jet::Database db = jet::Database::open(file.path().string());
        const jet::Table table = db.table(u"articles");
        jet::RowCursor rows = table.rows();
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(1), jet::Value(std::u16string(u"first 100000")));
        change.apply(file.path());

        // The walk goes on until a read meets the change; a rewrite that leaves every page
        // readable shows in the look at the file at the end of the read.
        std::string message;
        try {
            std::u16string text;
            while (rows.next()) {
                (void)rows.readText(1, text);
            }
            db.verify();
        } catch (const jet::Error& e) {
            message = e.what();
        }
        EXPECT_TRUE(isUnreadable(message)) << message;

        // For good: every later read of the file fails the same way.
        const std::function<void()> later[] = {
            [&] { db.verify(); },
            [&] { (void)db.findTable(u"articles"); },
            [&] { (void)table.rows().next(); },
        };
        for (const auto& read : later) {
            try {
                read();
                ADD_FAILURE() << "a read after the change succeeded";
            } catch (const jet::Error& e) {
                EXPECT_TRUE(isUnreadable(e.what())) << e.what();
            }
        }
    }
}

TEST(ReaderChangedFile, AnUnchangedFileReadsToTheEnd) {
    const jettest::TemporaryDatabase file({rowsTitled(u"first ")});
    const jet::Database db = jet::Database::open(file.path().string());
    jet::RowCursor rows = db.table(u"articles").rows();
    int count = 0;
    while (rows.next()) {
        ++count;
    }
    EXPECT_EQ(count, kRows);
    EXPECT_NO_THROW(db.verify());
}

// The guard answers only for the reader's own mappings: any other SIGBUS still ends the process,
// through the handler that was there before (the default one here, or a sanitizer's).
TEST(ReaderChangedFileDeathTest, ASigbusElsewhereStillEndsTheProcess) {
    const jettest::TemporaryDatabase file({rowsTitled(u"first ")});
    EXPECT_DEATH(
        {
            const jet::Database db = jet::Database::open(file.path().string());
            std::raise(SIGBUS);
        },
        "");
}

} // namespace

#endif
