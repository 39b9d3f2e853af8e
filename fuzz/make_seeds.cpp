// Writes the seed corpus of the catalogue fuzzer with the project's writer: catalogues of the
// usual articles table and of other column types, empty and incomplete ones, tables of every
// type the writer writes (inline, single-row and chained long values, several tables), and
// damaged copies of the usual catalogue.
// Usage: catalogue_fuzz_seeds FOLDER

#include "CatalogueDamage.h"
#include "catalogue/ArticleSchema.h"
#include "jet/Writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using T = jet::ColumnType;
using Row = std::vector<jet::Value>;

jet::ColumnSpec col(std::u16string name, T type) {
    jet::ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    return c;
}

jet::TableSpec everyType(int rows, std::size_t memoLength) {
    jet::TableSpec t;
    t.name = u"articles";
    t.columns = {col(u"id", T::Long),        col(u"title", T::Text),    col(u"abstract", T::Memo),
                 col(u"exdata", T::Boolean), col(u"pages", T::Integer), col(u"grade", T::Byte),
                 col(u"fee", T::Currency),   col(u"score", T::Single),  col(u"weight", T::Double),
                 col(u"when", T::DateTime),  col(u"scan", T::Ole)};
    t.columns[0].autoNumber = true;
    for (int i = 0; i < rows; ++i) {
        Row r;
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

// The usual table: nulls, Persian text, duplicate and unordered ids, one chained authors memo.
jet::TableSpec usual() {
    jet::TableSpec t;
    t.name = u"articles";
    t.columns = catalogue::articleColumns();
    t.rows = {
        Row{std::int64_t{3}, std::u16string(u"Third"), std::u16string(u"C. Author"),
            std::int64_t{8}, true, std::u16string(u"p3")},
        Row{std::int64_t{1}, std::u16string(u"مقاله اول"), std::u16string(u"نویسنده"),
            std::int64_t{12}, false, std::u16string(u"p1")},
        Row{jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{}, false, jet::Value{}},
        Row{std::int64_t{2}, std::u16string(u"Long authors"), std::u16string(10000, u'a'),
            std::int64_t{4}, true, std::u16string(u"p2")},
        Row{std::int64_t{1}, std::u16string(u"50% [off]_x"), std::u16string(u"O'Brien \"Q\""),
            std::int64_t{-1}, true, std::u16string(u"sub\\p 4.pdf")},
    };
    return t;
}

// The columns the browser reads, of other types than usual ones.
jet::TableSpec otherTypes() {
    jet::TableSpec t;
    t.name = u"Articles";
    t.columns = {col(u"ID", T::Text),       col(u"Title", T::Memo),  col(u"AUT", T::Text),
                 col(u"pages", T::Double),  col(u"exdata", T::Text), col(u"filename", T::Memo),
                 col(u"extra", T::DateTime)};
    t.rows = {
        Row{std::u16string(u"7"), std::u16string(u"t"), std::u16string(u"a"), 2.5,
            std::u16string(u"Yes"), std::u16string(u"f"), jet::DateTime{1.0}},
        Row{std::u16string(u"x7"), std::u16string(u"t2"), jet::Value{}, 1e20, std::u16string(u"no"),
            jet::Value{}, jet::Value{}},
        Row{jet::Value{}, jet::Value{}, std::u16string(u"b"), jet::Value{}, jet::Value{},
            std::u16string(u"g"), jet::DateTime{-600000.0}},
    };
    return t;
}

// Types the reads refuse: exdata a number, id a date.
jet::TableSpec refusedTypes() {
    jet::TableSpec t;
    t.name = u"articles";
    t.columns = {col(u"id", T::DateTime),    col(u"title", T::Text),  col(u"aut", T::Text),
                 col(u"pages", T::Currency), col(u"exdata", T::Long), col(u"filename", T::Text)};
    t.rows = {Row{jet::DateTime{2.0}, std::u16string(u"t"), std::u16string(u"a"),
                  jet::Currency{15000}, std::int64_t{1}, std::u16string(u"f")}};
    return t;
}

jet::TableSpec withoutAuthors() {
    jet::TableSpec t = usual();
    t.columns.erase(t.columns.begin() + 2);
    for (auto& r : t.rows) {
        r.erase(r.begin() + 2);
    }
    return t;
}

std::vector<std::uint8_t> build(std::vector<jet::TableSpec> tables) {
    jet::Writer w;
    w.setCreationTime(jet::DateTime{46000.0});
    for (auto& t : tables) {
        w.addTable(std::move(t));
    }
    return w.build();
}

void save(const std::filesystem::path& dir, const std::string& name,
          const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir / ("seed-" + name + ".mdb"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    try {
        const auto usualBytes = build({usual()});
        save(dir, "usual", usualBytes);
        save(dir, "other-types", build({otherTypes()}));
        save(dir, "refused-types", build({refusedTypes()}));
        save(dir, "without-authors", build({withoutAuthors()}));
        jet::TableSpec empty = usual();
        empty.rows.clear();
        save(dir, "empty", build({empty}));
        jet::TableSpec other = everyType(2, 10);
        other.name = u"Other";
        save(dir, "no-articles", build({other}));
        save(dir, "writer-small", build({everyType(4, 20)}));
        save(dir, "writer-lval", build({everyType(6, 1500)}));
        save(dir, "writer-chain", build({everyType(2, 6000)}));
        save(dir, "writer-two-tables", build({everyType(3, 40), other}));
        for (const auto& c : damage::cases()) {
            save(dir, std::string("damaged-") + c.name, damage::apply(c.kind, usualBytes));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
