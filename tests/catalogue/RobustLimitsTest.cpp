// The limits of a catalogue: a million rows, and one memo of 10 MB, open in time and memory
// that grow with what the entries hold (no quadratic step, no buffer beyond the values). The
// figures are printed for docs/limits.md. Time and memory are only measured where they mean
// something: on Linux, without a sanitizer.

#include "catalogue/ArticleSchema.h"
#include "catalogue/Catalogue.h"

#include "ProgramFolder.h"

#include "jet/Writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PAPERDESK_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAPERDESK_INSTRUMENTED 1
#endif
#endif

namespace {

using testsupport::ProgramFolder;

constexpr double kMiB = 1024.0 * 1024.0;

bool measurable() {
#if defined(__linux__) && !defined(PAPERDESK_INSTRUMENTED)
    return true;
#else
    return false;
#endif
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM), or 0 where there is none.
double statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stod(line.substr(field.size() + 1)) * 1024.0;
        }
    }
    return 0;
}

// Memory and time of one call: the peak resident size above the size before it.
struct Measure {
    double seconds = 0;
    double peakGrowth = 0;
};

template <typename Call> Measure measure(Call&& call) {
#ifdef __GLIBC__
    malloc_trim(0); // what the writer freed goes back, so it is not reused unseen
#endif
    if (measurable()) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
    }
    const double before = statusBytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    call();
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakGrowth = statusBytes("VmHWM") - before;
    return m;
}

// What the entries hold: their own size and what their text stores hold (room a store made and
// never wrote takes no memory).
double entryBytes(const std::vector<catalogue::ArticleEntry>& entries) {
    double bytes = static_cast<double>(entries.capacity() * sizeof(catalogue::ArticleEntry));
    std::set<const std::u16string*> stores;
    for (const auto& e : entries) {
        if (e.store() != nullptr && stores.insert(e.store()).second) {
            bytes += static_cast<double>((e.store()->size() + 1) * sizeof(char16_t));
        }
    }
    return bytes;
}

void writeRows(const ProgramFolder& folder, std::size_t count, std::size_t from = 0) {
    jet::TableSpec table;
    table.name = u"articles";
    table.columns = catalogue::articleColumns();
    table.rows.reserve(count);
    for (std::size_t i = from; i < from + count; ++i) {
        const std::string digits = std::to_string(i);
        const std::u16string number(digits.begin(), digits.end());
        table.rows.push_back({std::int64_t(count - i), u"Paper number " + number,
                              u"Author " + number, std::int64_t(i % 40), i % 2 == 0,
                              u"p" + number});
    }
    jet::Writer writer;
    writer.addTable(std::move(table));
    writer.writeFile((folder.root() / "data.mdb").string());
}

struct Listing {
    Measure measure;
    std::size_t entries = 0;
    double entryBytes = 0;
    double fileBytes = 0;
};

Listing listRows(std::size_t count) {
    ProgramFolder folder;
    writeRows(folder, count);
    Listing l;
    l.fileBytes = static_cast<double>(std::filesystem::file_size(folder.root() / "data.mdb"));
    std::vector<catalogue::ArticleEntry> entries;
    catalogue::Catalogue cat(folder.path());
    l.measure = measure([&] { cat.loadListing(entries); });
    l.entries = entries.size();
    l.entryBytes = entryBytes(entries);
    EXPECT_TRUE(entries.back().complete());
    EXPECT_EQ(entries.front().id(), 1);
    EXPECT_EQ(entries.back().id(), static_cast<std::int32_t>(count));
    return l;
}

TEST(Limits, AMillionRowsOpenInLinearTimeAndTheMemoryOfTheEntries) {
    if (!measurable()) {
        GTEST_SKIP() << "time and memory are measured on Linux without a sanitizer";
    }
    const Listing quarter = listRows(250000);
    const Listing full = listRows(1000000);
    ASSERT_EQ(full.entries, 1000000u);
    std::printf("limits: 1,000,000 rows: file %.1f MiB, listing %.2f s (250,000 rows %.2f s), "
                "peak growth %.1f MiB, entries hold %.1f MiB\n",
                full.fileBytes / kMiB, full.measure.seconds, quarter.measure.seconds,
                full.measure.peakGrowth / kMiB, full.entryBytes / kMiB);
    // Four times the rows in at most eight times the time: nothing quadratic.
    EXPECT_LT(full.measure.seconds, 8 * quarter.measure.seconds + 0.5);
    // The mapped file, the entries, and per row no more than a sort key and an index besides.
    EXPECT_LT(full.measure.peakGrowth,
              full.fileBytes + 2 * full.entryBytes + 100.0 * 1000000 + 32 * kMiB);
}

TEST(Limits, ATenMegabyteMemoOpensAndSearchesInTheMemoryOfItsValue) {
    ProgramFolder folder;
    const std::size_t length = 5 * 1024 * 1024; // UTF-16 units of Persian: 10 MiB, uncompressed
    std::u16string memo(length, u'ب');
    memo.replace(length - 3, 3, u"end");
    folder.writeArticles({
        {std::int64_t{1}, std::u16string(u"Small"), std::u16string(u"A"), std::int64_t{1}, true,
         std::u16string(u"p1")},
        {std::int64_t{2}, std::u16string(u"Huge"), memo, std::int64_t{2}, false,
         std::u16string(u"p2")},
    });
    memo = std::u16string();
    const double fileBytes =
        static_cast<double>(std::filesystem::file_size(folder.root() / "data.mdb"));
    catalogue::Catalogue cat(folder.path());
    std::vector<catalogue::ArticleEntry> entries;
    const Measure listing = measure([&] { cat.loadListing(entries); });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].authorsLine().size(), 11 + length); // the authors prefix and the memo
    EXPECT_EQ(entries[1].authorsLine().substr(entries[1].authorsLine().size() - 4), u"بend");
    const double held = entryBytes(entries);
    entries.clear();
    const Measure search = measure([&] {
        cat.search(u"بbend", catalogue::SearchFields{false, true}, entries);
    });
    EXPECT_TRUE(entries.empty());
    const Measure found = measure([&] {
        cat.search(u"بend", catalogue::SearchFields{false, true}, entries);
    });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id(), 2);
    if (!measurable()) {
        return;
    }
    std::printf("limits: 10 MiB memo: file %.1f MiB, listing %.3f s, peak growth %.1f MiB, "
                "entries hold %.1f MiB; search without a match %.3f s, peak growth %.1f MiB; "
                "with one %.3f s\n",
                fileBytes / kMiB, listing.seconds, listing.peakGrowth / kMiB, held / kMiB,
                search.seconds, search.peakGrowth / kMiB, found.seconds);
    // The mapped file, the value once in the entry and once being read, and the search's
    // folded copy of it (four bytes a character).
    EXPECT_LT(listing.peakGrowth, fileBytes + 2 * held + 16 * kMiB);
    EXPECT_LT(search.peakGrowth, fileBytes + 2 * held + 4.0 * length + 16 * kMiB);
    EXPECT_LT(listing.seconds, 2.0);
    EXPECT_LT(search.seconds, 2.0);
}

} // namespace
