// Writes the seed corpus of the index fuzzer: with the project's writer an empty index, one of a
// few papers in Persian and English, one with a paper without text, the same with the files it
// was made from; and the hostile indexes
// (HostileIndex.h) of 4 MiB, 1 MiB and 64 KiB.
// Usage: index_fuzz_seeds FOLDER

#include "HostileIndex.h"

#include "textindex/TextIndex.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: index_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        textindex::IndexWriter(folder / "seed-index-empty.idx").commit();
        textindex::IndexWriter papers(folder / "seed-index-papers.idx");
        papers.add(1, u"oral\\a", u"Federated learning on medical images.\nA second line.");
        papers.add(2, u"poster\\b", u"یادگیری فدرال برای تصاویر پزشکی، در زندگی روزانه");
        papers.add(7, u"poster\\c", u"");
        papers.commit();
        // The same with the files it was made from, one paper's not recorded.
        textindex::IndexWriter sources(folder / "seed-index-sources.idx");
        sources.recordCatalogue({4096, 0x0123456789ABCDEF});
        sources.add(1, u"oral\\a", u"Federated learning on medical images.", {{1234, 42}});
        sources.add(2, u"poster\\b", u"یادگیری فدرال برای تصاویر پزشکی");
        sources.add(7, u"poster\\c", u"", {{0, 0xEF46DB3751D8E999}});
        sources.commit();
        // The hostile files of keys and grams at 4 MiB, whose entries take the memory; those of
        // texts at 1 MiB, whose inflation (bounded by the file) takes an instrumented build's
        // time; and all of them at 64 KiB.
        for (const std::size_t bytes :
             {std::size_t{4} << 20, std::size_t{1} << 20, std::size_t{64} << 10}) {
            for (const hostile::Case& c : hostile::cases(bytes)) {
                const std::string kind = c.name;
                if (bytes == std::size_t{4} << 20 && kind.find("key") == std::string::npos &&
                    kind.find("gram") == std::string::npos) {
                    continue;
                }
                std::string name = "seed-hostile-" + std::to_string(bytes >> 10) + "k-";
                for (const char ch : kind) {
                    name.push_back(ch == ' ' ? '-' : ch);
                }
                std::ofstream out(folder / (name + ".idx"), std::ios::binary | std::ios::trunc);
                out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
            }
        }
    } catch (const textindex::IndexError& e) {
        std::fprintf(stderr, "index_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
