// Writes seed files for the reader fuzzer with the project's writer: every column type it
// writes, nulls, empty text, inline, single-row and chained long values, several tables.
// Usage: jet_fuzz_seeds FOLDER

#include "jet/Writer.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

jet::ColumnSpec col(std::u16string name, jet::ColumnType type) {
    jet::ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    return c;
}

jet::TableSpec everyType(int rows, std::size_t memoLength) {
    using T = jet::ColumnType;
    jet::TableSpec t;
    t.name = u"articles";
    t.columns = {col(u"id", T::Long),        col(u"title", T::Text),    col(u"abstract", T::Memo),
                 col(u"exdata", T::Boolean), col(u"pages", T::Integer), col(u"grade", T::Byte),
                 col(u"fee", T::Currency),   col(u"score", T::Single),  col(u"weight", T::Double),
                 col(u"when", T::DateTime),  col(u"scan", T::Ole)};
    t.columns[0].autoNumber = true;
    for (int i = 0; i < rows; ++i) {
        std::vector<jet::Value> r;
        r.emplace_back(std::int64_t{i + 1});
        r.emplace_back(i % 4 == 0
                           ? jet::Value{}
                           : jet::Value{std::u16string(u"مقاله ") + char16_t(u'a' + i % 26)});
        r.emplace_back(i % 3 == 0 ? jet::Value{std::u16string()}
                                  : jet::Value{std::u16string(memoLength * (i % 3), u'x')});
        r.emplace_back(i % 2 == 0);
        r.emplace_back(std::int64_t{i * 3});
        r.emplace_back(std::int64_t{i % 256});
        r.emplace_back(jet::Currency{i * 12345});
        r.emplace_back(i / 7.0);
        r.emplace_back(i / 3.0);
        r.emplace_back(jet::DateTime{45000.5 + i});
        r.emplace_back(i % 5 == 0 ? jet::Value{} : jet::Value{jet::Bytes(memoLength, 0xAB)});
        t.rows.push_back(std::move(r));
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    struct Seed {
        const char* name;
        int rows;
        std::size_t memo;
        bool second;
    };
    const Seed seeds[] = {{"writer-small", 4, 20, false},
                          {"writer-lval", 6, 1500, false},
                          {"writer-chain", 2, 6000, false},
                          {"writer-two-tables", 3, 40, true}};
    try {
        for (const auto& s : seeds) {
            jet::Writer w;
            w.addTable(everyType(s.rows, s.memo));
            if (s.second) {
                jet::TableSpec other = everyType(2, 10);
                other.name = u"Other";
                w.addTable(std::move(other));
            }
            w.writeFile((dir / (std::string("seed-") + s.name + ".mdb")).string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
