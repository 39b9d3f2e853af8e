// The catalogue's fills over benchmark catalogues, against reading the table alone.
#include "BenchCatalogue.h"

#include "catalogue/ArticleSchema.h"
#include "catalogue/Catalogue.h"
#include "jet/Database.h"
#include "platform/BlockRunner.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Matches about a tenth of the benchmark catalogue's papers (one in seven), in the titles.
constexpr std::u16string_view kPattern = u"ی امنیت";

// Every row of articles with each of its six columns read, as a fill reads them (its blocks of
// pages side by side on the same threads), and nothing built: the floor that a fill is
// measured against.
void BM_ReadTable(benchmark::State& state) {
    const std::string file = bench::benchProgramFolder(state.range(0)) + "data.mdb";
    for (auto _ : state) {
        const auto database = jet::Database::open(file);
        const jet::Table table = database.table(u"articles");
        const std::size_t columns = table.columns().size();
        const std::size_t blocks =
            (table.dataPageCount() + catalogue::kBlockPages - 1) / catalogue::kBlockPages;
        std::vector<std::size_t> rows(blocks);
        platform::runBlocks(
            blocks, platform::workerCount(blocks), [&](std::size_t block, unsigned) {
                std::u16string text;
                std::size_t count = 0; // counted here: neighbouring blocks' counts share a line
                jet::RowCursor cursor = table.rows(block * catalogue::kBlockPages,
                                                   (block + 1) * catalogue::kBlockPages);
                while (cursor.next()) {
                    for (std::size_t i = 0; i < columns; ++i) {
                        const jet::ColumnType type = table.columns()[i].type;
                        if (type == jet::ColumnType::Text || type == jet::ColumnType::Memo) {
                            benchmark::DoNotOptimize(cursor.text(i, text));
                        } else {
                            benchmark::DoNotOptimize(cursor.value(i));
                        }
                    }
                    ++count;
                }
                rows[block] = count;
            });
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_Search(benchmark::State& state) {
    catalogue::Catalogue catalogue(bench::benchProgramFolder(state.range(0)));
    std::size_t hits = 0;
    for (auto _ : state) {
        std::vector<catalogue::ArticleEntry> entries;
        catalogue.search(kPattern, {true, true}, entries);
        hits = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["matched"] = static_cast<double>(hits) / static_cast<double>(state.range(0));
}

void BM_Listing(benchmark::State& state) {
    catalogue::Catalogue catalogue(bench::benchProgramFolder(state.range(0)));
    for (auto _ : state) {
        std::vector<catalogue::ArticleEntry> entries;
        catalogue.loadListing(entries);
        benchmark::DoNotOptimize(entries.data());
    }
}

} // namespace

BENCHMARK(BM_ReadTable)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Listing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
