// Writes the seed corpus of the index fuzzer with the project's writer: an empty index, one of a
// few papers in Persian and English, one with a paper without text.
// Usage: index_fuzz_seeds FOLDER

#include "textindex/TextIndex.h"

#include <cstdio>
#include <filesystem>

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
    } catch (const textindex::IndexError& e) {
        std::fprintf(stderr, "index_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
