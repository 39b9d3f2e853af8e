// The paper text index over the benchmark papers' texts (bench/PaperText.h):
//   text_bench write INDEX [PAPERS]   writes the index of PAPERS papers (2,000 unless told);
//                                     prints the seconds the writing took and the process's
//                                     peak resident bytes
//   text_bench size INDEX             prints the UTF-8 bytes of the folded texts an index holds
//                                     and the index file's bytes
//   text_bench search INDEX [FLAGS]   Google Benchmark: a search through the index against
//                                     plain scans of the same folded texts held in memory (of
//                                     the 2,000 papers' index; of a larger one, the index alone)
#include "BenchCatalogue.h"
#include "PaperText.h"

#include "search/Fold.h"
#include "search/LikePattern.h"
#include "text/Utf8.h"
#include "textindex/TextIndex.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kPapers = 2'000;

// The search texts: a common Persian word of four letters, a longer common one, a Persian
// phrase typed with its zero-width non-joiner, an English phrase, a word that a handful of
// papers hold; one letter and two, as the first keys typed give them; patterns with '%' and '_'
// (of two common words, whose candidates are most papers, and one with a piece of two letters,
// whose candidates are compared with it).
constexpr std::u16string_view kSearchTexts[] = {
    u"داده",
    u"استفاده",
    u"شبکه‌های عصبی",
    u"federated learning",
    u"کروماتوگرافی",
    u"ی",
    u"در",
    u"in",
    u"یادگیری%عمیق",
    u"یادگیری_عمیق",
    u"fed%learning",
    u"مدل%داده",
    u"le_rning",
};

bool hasWildcards(std::u16string_view text) {
    return text.find_first_of(u"%_") != std::u16string_view::npos;
}

struct Paper {
    std::int32_t id = 0;
    std::u16string key;
    std::u16string text;
};

// The papers of the catalogue of `count`, each made when it is asked for: an index of many
// papers is written without their texts all held at once.
template <typename Each> void forEachPaper(std::size_t count, Each each) {
    const jet::TableSpec table = bench::benchCatalogue(count);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const auto& row = table.rows[i];
        Paper paper;
        paper.id = static_cast<std::int32_t>(std::get<std::int64_t>(row[0]));
        paper.key = std::get<bool>(row[4]) ? u"oral\\" : u"poster\\";
        paper.key += std::get<std::u16string>(row[5]);
        paper.text = bench::paperText(i);
        each(paper);
    }
}

std::vector<Paper> papers() {
    std::vector<Paper> out;
    forEachPaper(kPapers, [&](Paper& paper) { out.push_back(std::move(paper)); });
    return out;
}

// A paper's text as the index keeps it (its line breaks are spaces; the texts have no other
// runs of white space), folded.
std::u32string foldedText(std::u16string text) {
    std::replace(text.begin(), text.end(), u'\n', u' ');
    return search::fold(text);
}

std::u16string utf16(std::u32string_view text) {
    std::u16string out;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) {
        text::appendUtf8(out, c);
    }
    return out;
}

// The time counts the writer's work alone, not the making of the texts.
int writeIndex(const std::filesystem::path& path, std::size_t count) {
    std::chrono::duration<double> took{0};
    const auto timed = [&](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        took += std::chrono::steady_clock::now() - start;
    };
    std::optional<textindex::IndexWriter> writer;
    timed([&] { writer.emplace(path); });
    forEachPaper(count, [&](const Paper& paper) {
        timed([&] { writer->add(paper.id, paper.key, paper.text); });
    });
    timed([&] { writer->commit(); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %lld\n", took.count(), static_cast<long long>(usage.ru_maxrss) * 1024);
    return 0;
}

// Read back from the index, so that an index the tool made from PDFs is measured alike.
int measureSize(const std::filesystem::path& path) {
    const textindex::IndexReader reader(path);
    std::size_t foldedBytes = 0;
    for (const auto& state : reader.papers()) {
        if (const auto text = reader.paperText(state.paper.id)) {
            foldedBytes += utf8(search::fold(*text)).size();
        }
    }
    std::printf("%zu %ju\n", foldedBytes,
                static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
    return 0;
}

// The same folded texts in the three forms a plain scan may take.
struct Corpus {
    std::vector<std::int32_t> ids;
    std::vector<std::u32string> utf32;
    std::vector<std::u16string> utf16;
    std::vector<std::string> utf8;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus out;
        for (const Paper& paper : papers()) {
            out.ids.push_back(paper.id);
            out.utf32.push_back(foldedText(paper.text));
            out.utf16.push_back(utf16(out.utf32.back()));
            out.utf8.push_back(utf8(out.utf32.back()));
        }
        return out;
    }();
    return c;
}

// The ids of the papers whose text holds the search text, by one way of scanning.
using Scan = std::function<std::vector<std::int32_t>(std::u16string_view)>;

template <typename Text, typename Holds>
std::vector<std::int32_t> scanWith(const std::vector<Text>& texts, Holds holds) {
    const Corpus& c = corpus();
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (holds(texts[i])) {
            ids.push_back(c.ids[i]);
        }
    }
    return ids;
}

std::vector<std::int32_t> scanUtf32(std::u16string_view searchText) {
    const std::u32string needle = search::fold(searchText);
    return scanWith(corpus().utf32, [&](const std::u32string& text) {
        return std::search(text.begin(), text.end(), needle.begin(), needle.end()) != text.end();
    });
}

std::vector<std::int32_t> scanLike(std::u16string_view searchText) {
    const search::LikePattern pattern(u"%" + std::u16string(searchText) + u"%");
    return scanWith(corpus().utf16,
                    [&](const std::u16string& text) { return pattern.matches(text); });
}

// UTF-8 is self-synchronising: a byte match of a folded text is a match of its characters.
std::vector<std::int32_t> scanUtf8(std::u16string_view searchText) {
    const std::string needle = utf8(search::fold(searchText));
    return scanWith(corpus().utf8, [&](const std::string& text) {
        return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
    });
}

struct Peer {
    const char* name;
    Scan scan;
};
const Peer kPeers[] = {
    {"ScanUtf32Search", scanUtf32},
    {"ScanUtf16Like", scanLike},
    {"ScanUtf8Memmem", scanUtf8},
};

std::vector<std::int32_t> indexSearch(const textindex::IndexReader& reader,
                                      std::u16string_view searchText) {
    std::vector<std::int32_t> ids;
    for (const auto& match : reader.search(searchText)) {
        ids.push_back(match.id);
    }
    return ids;
}

// Each figure is labelled with its search text, and counts the papers it matched.
template <typename Search>
void registerSearch(const std::string& name, std::u16string_view searchText, double matched,
                    Search search) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(search(searchText));
        }
        state.counters["matched"] = matched;
        state.SetLabel(text::toUtf8(searchText));
    })->Unit(benchmark::kMillisecond);
}

int runSearches(const std::filesystem::path& path, int argc, char** argv) {
    const textindex::IndexReader reader(path);
    const bool peers = reader.papers().size() == kPapers;
    // The scans that can answer a search text: a pattern needs LIKE.
    const auto peersOf = [&](std::u16string_view text) {
        std::vector<const Peer*> out;
        for (const Peer& peer : kPeers) {
            if (peers && (!hasWildcards(text) || std::string_view(peer.name) == "ScanUtf16Like")) {
                out.push_back(&peer);
            }
        }
        return out;
    };
    // Every way must give the same papers, or the figures compare different searches.
    for (std::size_t t = 0; t < std::size(kSearchTexts); ++t) {
        const auto expected = indexSearch(reader, kSearchTexts[t]);
        for (const Peer* peer : peersOf(kSearchTexts[t])) {
            if (peer->scan(kSearchTexts[t]) != expected) {
                std::fprintf(stderr, "text_bench: %s and the index disagree on text %zu\n",
                             peer->name, t);
                return 1;
            }
        }
    }
    for (std::size_t t = 0; t < std::size(kSearchTexts); ++t) {
        const std::u16string_view searchText = kSearchTexts[t];
        const double matched = static_cast<double>(indexSearch(reader, searchText).size());
        const std::string suffix = "/" + std::to_string(t);
        registerSearch("Index" + suffix, searchText, matched,
                       [&reader](std::u16string_view searched) { return reader.search(searched); });
        for (const Peer* peer : peersOf(searchText)) {
            registerSearch(peer->name + suffix, searchText, matched, peer->scan);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc >= 3 ? argv[1] : "";
    if (mode != "write" && mode != "size" && mode != "search") {
        std::fprintf(stderr, "usage: text_bench write INDEX [PAPERS] | text_bench size INDEX | "
                             "text_bench search INDEX [FLAGS]\n");
        return 2;
    }
    const std::filesystem::path path = argv[2];
    try {
        if (mode == "write") {
            return writeIndex(path, argc >= 4 ? std::stoul(argv[3]) : kPapers);
        }
        if (mode == "size") {
            return measureSize(path);
        }
        // Google Benchmark reads its flags from what follows the index.
        argv[2] = argv[0];
        return runSearches(path, argc - 2, argv + 2);
    } catch (const textindex::IndexError& e) {
        std::fprintf(stderr, "text_bench: %s\n", e.what());
        return 1;
    }
}
