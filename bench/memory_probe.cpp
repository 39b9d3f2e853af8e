// Memory probe: the resident memory that the entries of a program folder's catalogue add once
// they are loaded into the article list's model, per entry, against the UTF-16 bytes of their
// three lines of text.
//   memory_probe FOLDER   prints: entries, bytes added per entry, UTF-16 bytes per entry
#include "app/ArticleListModel.h"
#include "catalogue/Catalogue.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Anonymous resident memory (the heap), in bytes. The catalogue file's mapped pages are left
// out: they are the file's, shared with the page cache, whatever the number of entries.
long long residentAnonymousBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            long long kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: memory_probe FOLDER\n");
        return 2;
    }
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    app::ArticleListModel model;
    catalogue::Catalogue catalogue(argv[1]);
    const long long before = residentAnonymousBytes();
    {
        std::vector<catalogue::ArticleEntry> entries;
        catalogue.loadListing(entries);
        model.setEntries(std::move(entries));
    }
    const long long after = residentAnonymousBytes();
    const auto& entries = model.entries();
    double textBytes = 0;
    for (const auto& e : entries) {
        using catalogue::EntryText;
        textBytes += 2.0 * static_cast<double>(e.pieces(EntryText::Title).size() +
                                               e.pieces(EntryText::AuthorsLine).size() +
                                               e.pieces(EntryText::DetailsLine).size());
    }
    const double n = entries.empty() ? 1.0 : static_cast<double>(entries.size());
    std::printf("%zu %.1f %.1f\n", entries.size(), static_cast<double>(after - before) / n,
                textBytes / n);
    return 0;
}
