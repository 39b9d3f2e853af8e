#include "search/LikePattern.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRows = 100'000;

struct Row {
    std::u16string title;
    std::u16string authors;
};

// Titles of about 100 characters and author lists of about 80, in Persian with the usual mix of
// Arabic letter variants, zero-width non-joiners and digits, the same on every run.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = [] {
        const char16_t* words[] = {
            u"بررسی",
            u"تأثیر",
            u"شبکه‌های",
            u"عصبی",
            u"يادگيري",
            u"عميق",
            u"در",
            u"تشخیص",
            u"تصاویر",
            u"پزشکی",
            u"با",
            u"استفاده",
            u"از",
            u"روش",
            u"ترکیبی",
            u"مدل",
            u"سازی",
            u"كنترل",
            u"سیستم",
            u"های",
            u"توزیع",
            u"شده",
            u"انرژی",
            u"تجدیدپذیر",
            u"۱۴۰۲",
            u"ارائه",
            u"الگوریتم",
            u"جدید",
            u"برای",
            u"بهینه",
            u"مسئله",
            u"زمان‌بندی",
            u"Deep",
            u"Learning",
            u"IoT",
        };
        const char16_t* names[] = {
            u"علی",   u"محمدی", u"فاطمه", u"حسيني", u"رضا",   u"كريمي", u"زهرا",
            u"احمدی", u"مهدی",  u"رضایی", u"مریم",  u"موسوی", u"حسین",  u"جعفری",
        };
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::size_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        std::vector<Row> out(kRows);
        for (Row& row : out) {
            while (row.title.size() < 100) {
                row.title += words[next(std::size(words))];
                row.title += u' ';
            }
            while (row.authors.size() < 80) {
                row.authors += names[next(std::size(names))];
                row.authors += u' ';
                row.authors += names[next(std::size(names))];
                row.authors += u"، ";
            }
        }
        return out;
    }();
    return table;
}

void searchTitles(benchmark::State& state, const char16_t* pattern) {
    const auto& table = rows();
    for (auto _ : state) {
        const search::LikePattern p(pattern);
        std::size_t hits = 0;
        for (const Row& row : table) {
            hits += p.matches(row.title);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
}

void BM_TitleContainsWord(benchmark::State& state) {
    searchTitles(state, u"%شبکه%");
}
void BM_TitleContainsRareWord(benchmark::State& state) {
    searchTitles(state, u"%ژنتیک%");
}
void BM_TitleContainsFoldedWord(benchmark::State& state) {
    searchTitles(state, u"%يادگيري عميق%");
}
// A word ending in yeh, which ends most Persian words, before a phrase: nearly every word
// could start it.
void BM_TitleContainsPhraseAfterYeh(benchmark::State& state) {
    searchTitles(state, u"%ی امنیت%");
}
void BM_TitleContainsPhraseAfterYehFound(benchmark::State& state) {
    searchTitles(state, u"%ی تصاویر%");
}
void BM_TitleWithAnyOne(benchmark::State& state) {
    searchTitles(state, u"%مدل_سازی%");
}

void BM_TitleOrAuthorsContainWord(benchmark::State& state) {
    const auto& table = rows();
    for (auto _ : state) {
        const search::LikePattern p(u"%کریمی%");
        std::size_t hits = 0;
        for (const Row& row : table) {
            hits += p.matches(row.title) || p.matches(row.authors);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
}

// The floor to compare with: touching every code unit of the titles once.
void BM_TitleCodeUnitsOnly(benchmark::State& state) {
    const auto& table = rows();
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const Row& row : table) {
            for (char16_t c : row.title) {
                sum += c;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
}

} // namespace

BENCHMARK(BM_TitleContainsWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleContainsRareWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleContainsFoldedWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleContainsPhraseAfterYeh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleContainsPhraseAfterYehFound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleWithAnyOne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleOrAuthorsContainWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleCodeUnitsOnly)->Unit(benchmark::kMillisecond);
