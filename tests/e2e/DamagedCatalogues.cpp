// Writes one program folder per kind of damage, each holding a damaged copy of a catalogue
// of three papers, the second with an authors text long enough to need a chain of pages.
// Usage: damaged_catalogues FOLDER   (makes FOLDER/<damage>/data.mdb; prints the damage names)

#include "CatalogueDamage.h"
#include "ProgramFolder.h"

#include "jet/Writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        jet::Writer writer;
        writer.addTable(testsupport::articlesTable({
            {std::int64_t{1}, std::u16string(u"First"), std::u16string(u"A. Author"),
             std::int64_t{8}, true, std::u16string(u"p1")},
            {std::int64_t{2}, std::u16string(u"Second"), std::u16string(10000, u'b'),
             std::int64_t{4}, false, std::u16string(u"p2")},
            {std::int64_t{3}, std::u16string(u"Third"), std::u16string(u"C. Author"),
             std::int64_t{2}, true, std::u16string(u"p3")},
        }));
        const std::vector<std::uint8_t> good = writer.build();
        for (const auto& c : damage::cases()) {
            const auto dir = std::filesystem::path(argv[1]) / c.name;
            std::filesystem::create_directories(dir);
            const auto bytes = damage::apply(c.kind, good);
            std::ofstream out(dir / "data.mdb", std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "could not write %s\n", (dir / "data.mdb").string().c_str());
                return 1;
            }
            std::printf("%s\n", c.name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
