#include "IndexFixture.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <random>

namespace {

namespace fs = std::filesystem;
using textindex::FileStamp;
using textindex::IndexError;
using textindex::IndexReader;
using textindex::IndexWriter;
using textindex::test::Paper;
using textindex::test::writeIndex;

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every file below a folder, with its size and time of change.
std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& folder) {
    std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[entry.path()] = {entry.is_regular_file() ? entry.file_size() : 0,
                               entry.last_write_time()};
    }
    return files;
}

std::vector<fs::path> names(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename());
    }
    return found;
}

TEST(TextIndexFile, RoundTrip) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    EXPECT_EQ(path, folder.path() / "data-text.idx");
    // A program folder ends in its separator, as the browser gives it.
    EXPECT_EQ(textindex::indexPath(folder.path() / ""), path);
    const std::int64_t before = now();
    // Added out of id order; white space runs of every kind become one space. The files it was
    // made from come back by id, and a paper added without one has none.
    writeIndex(
        path,
        {
            {7, u"poster\\b", u""},
            {3, u"oral\\مقاله ۱", u"  Federated\r\n learning\t\ton\u00A0\u2003medical\nimages  "},
            {-2, u"oral\\c", u"lone \xD800 surrogate, pair \U0001D400 kept"},
        },
        FileStamp{4096, 42},
        {FileStamp{0, 0xEF46DB3751D8E999}, std::nullopt, FileStamp{1u << 31, ~std::uint64_t{1}}});
    const std::int64_t after = now();

    const IndexReader reader(path);
    EXPECT_GE(reader.builtAt(), before);
    EXPECT_LE(reader.builtAt(), after);
    const auto papers = reader.papers();
    ASSERT_EQ(papers.size(), 3u);
    const std::pair<std::int32_t, std::u16string> expected[] = {
        {-2, u"oral\\c"}, {3, u"oral\\مقاله ۱"}, {7, u"poster\\b"}};
    for (std::size_t i = 0; i < papers.size(); ++i) {
        EXPECT_EQ(papers[i].paper.id, expected[i].first);
        EXPECT_EQ(papers[i].paper.paperKey, expected[i].second);
        EXPECT_EQ(papers[i].hasText, expected[i].first != 7);
    }
    EXPECT_EQ(reader.paperText(3), u"Federated learning on medical images");
    EXPECT_EQ(reader.paperText(-2), u"lone \uFFFD surrogate, pair \U0001D400 kept");
    EXPECT_EQ(reader.paperText(7), u"");
    EXPECT_EQ(reader.paperText(4), std::nullopt);
    const auto sources = reader.sources();
    EXPECT_EQ(sources.catalogue, (FileStamp{4096, 42}));
    const std::vector<std::pair<std::int32_t, FileStamp>> files = {
        {-2, {1u << 31, ~std::uint64_t{1}}}, {7, {0, 0xEF46DB3751D8E999}}};
    EXPECT_EQ(sources.papers, files);

    // Made without any file, it records none. Beside the first, which is open: Windows
    // replaces no file that is open.
    const fs::path barePath = folder.path() / "bare.idx";
    writeIndex(barePath, {{1, u"oral\\a", u"text"}});
    const IndexReader bare(barePath);
    EXPECT_EQ(bare.sources().catalogue, std::nullopt);
    EXPECT_TRUE(bare.sources().papers.empty());
}

TEST(TextIndexFile, CommitReplacesAnIndexAndAnUnfinishedOneLeavesIt) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    writeIndex(path, {{1, u"oral\\old", u"the old text"}});
    writeIndex(path, {{2, u"oral\\new", u"the new text"}});
    {
        IndexWriter unfinished(path);
        unfinished.add(3, u"oral\\gone", u"never committed");
    }
    {
        IndexWriter failed(path);
        failed.add(4, u"oral\\twice", u"a");
        EXPECT_THROW(failed.add(4, u"oral\\twice", u"b"), IndexError);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(names(folder.path()), std::vector<fs::path>{"data-text.idx"});
    const IndexReader reader(path);
    const auto papers = reader.papers();
    ASSERT_EQ(papers.size(), 1u);
    EXPECT_EQ(papers[0].paper.paperKey, u"oral\\new");
    EXPECT_EQ(reader.paperText(2), u"the new text");
}

// Written through runs spilled at every paper (more of them than are merged at once), the index
// is the one written in memory, byte for byte but its time; the runs are gone once it is
// committed, or given up.
TEST(TextIndexFile, SpilledRunsMakeTheSameIndex) {
    testsupport::TemporaryFolder folder;
    std::mt19937 random(5);
    std::vector<Paper> papers;
    for (std::int32_t id = 1; id <= 220; ++id) {
        std::u16string text;
        for (std::size_t i = 0, n = random() % 400; i < n; ++i) {
            text.push_back(u"abc دی\n"[random() % 7]);
        }
        papers.push_back({id * 3 % 221, u"oral\\p" + std::u16string(1, u'a' + id % 26), text});
    }
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::fill_n(bytes.begin() + 16, 8, '\0'); // when it was built
        return bytes;
    };
    const auto write = [&](const fs::path& path, std::size_t budget) {
        IndexWriter writer(path, budget);
        for (const Paper& p : papers) {
            writer.add(p.id, p.key, p.text);
        }
        writer.commit();
    };
    write(folder.path() / "held.idx", std::size_t{64} << 20);
    write(folder.path() / "spilled.idx", 1);
    EXPECT_EQ(bytesOf(folder.path() / "spilled.idx"), bytesOf(folder.path() / "held.idx"));
    {
        IndexWriter unfinished(folder.path() / "unfinished.idx", 1);
        for (const Paper& p : papers) {
            unfinished.add(p.id, p.key, p.text);
        }
        EXPECT_GT(names(folder.path()).size(), 10u); // its runs
    }
    auto left = names(folder.path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"held.idx", "spilled.idx"}));
}

// A text that repeats itself compresses far past what the reader takes as sound: the writer
// stores it so that it is read back.
TEST(TextIndexFile, RepetitiveTextIsReadBack) {
    testsupport::TemporaryFolder folder;
    const fs::path path = textindex::indexPath(folder.path());
    const std::u16string text = std::u16string(300000, u'a') + u" end";
    writeIndex(path, {{1, u"oral\\a", text}});
    const IndexReader reader(path);
    EXPECT_EQ(reader.paperText(1), text);
    EXPECT_EQ(textindex::test::idsOf(reader.search(u"aaa end")), std::vector<std::int32_t>{1});
}

TEST(TextIndexFile, WriterIntoAMissingFolderFails) {
    testsupport::TemporaryFolder folder;
    EXPECT_THROW(IndexWriter{folder.path() / "no such folder" / "data-text.idx"}, IndexError);
}

// The disc is read-only: the reader must create, lock or change nothing beside the index,
// whatever characters its folder's name holds.
TEST(TextIndexFile, ReaderWritesNothingInAnAwkwardlyNamedFolder) {
    testsupport::TemporaryFolder folder;
#ifdef _WIN32
    const fs::path disc = folder.path() / u8"disc #frag %41 دیسک"; // no '?' in Windows names
#else
    const fs::path disc = folder.path() / u8"disc ?x=1#frag %41 دیسک";
#endif
    fs::create_directories(disc);
    const fs::path path = textindex::indexPath(disc);
    writeIndex(path, {{1, u"oral\\a", u"federated learning"}, {2, u"oral\\b", u"x"}});
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(disc, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    const auto before = listing(folder.path());
    {
        const IndexReader reader(path);
        EXPECT_EQ(textindex::test::idsOf(reader.search(u"learn")), std::vector<std::int32_t>{1});
        EXPECT_EQ(textindex::test::idsOf(reader.search(u"x")), std::vector<std::int32_t>{2});
        EXPECT_EQ(reader.papers().size(), 2u);
        EXPECT_EQ(reader.paperText(1), u"federated learning");
        EXPECT_EQ(listing(folder.path()), before);
    }
    EXPECT_EQ(listing(folder.path()), before);
}

} // namespace

// The organiser's estimate of a first search reads the two largest postings, two seeks each
// (their directory, then their places), and opening reads the header and the directory beside
// it, one seek each.
TEST(TextIndexFile, FirstSearchReadsTheLargestPostings) {
    testsupport::TemporaryFolder folder;
    const fs::path path = folder.path() / "data-text.idx";
    std::u16string common;
    for (int i = 0; i < 40'000; ++i) {
        common += u"abc ";
    }
    writeIndex(path, {{1, u"oral\\common", common}, {2, u"oral\\rare", u"xyz"}});
    const IndexReader reader(path);
    const auto search = reader.firstSearchReads(textindex::kDvd);
    // Two of the four trigrams of "abc " repeated, 40,000 one-byte places each: 64 KiB chunks.
    EXPECT_EQ(search.bytes, 2 * textindex::kDvd.chunk);
    EXPECT_EQ(search.seeks, 4u);
    const auto opening = reader.openingReads(textindex::kDvd);
    EXPECT_EQ(opening.seeks, 2u);
    EXPECT_GT(search.seconds(textindex::kDvd), search.seconds(textindex::kUsb2));
}
