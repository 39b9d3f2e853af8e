// Writes a benchmark catalogue: make_catalogue COUNT FILE
#include "BenchCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_catalogue COUNT FILE\n");
        return 2;
    }
    const auto count = std::strtoull(argv[1], nullptr, 10);
    try {
        jet::Writer writer;
        writer.addTable(bench::benchCatalogue(count));
        writer.writeFile(argv[2]);
    } catch (const jet::Error& e) {
        std::fprintf(stderr, "make_catalogue: %s\n", e.what());
        return 1;
    }
    return 0;
}
