/*
 * Generates a table of made-up articles from a seeded random generator and stores it as a database
 * file for benchmarks to open. benchCatalogue takes its random choices from one generator, row
 * after row, so a row depends on the seed and on the draws before it; adding, removing or
 * reordering a draw changes what follows. benchProgramFolder calls it with the default seed, but
 * only when the file for that count isn't on disk yet.
 */
#include "BenchCatalogue.h"

#include "catalogue/ArticleSchema.h"
#include <array>
#include <filesystem>
#include <random>

namespace bench {

namespace {

const std::array<const char16_t*, 24> kPersianWords = {u"یادگیری",
                                                       u"عمیق",
                                                       u"شبکه",
                                                       u"عصبی",
                                                       u"تحلیل",
                                                       u"داده",
                                                       u"بهینه‌سازی",
                                                       u"سامانه",
                                                       u"هوشمند",
                                                       u"پردازش",
                                                       u"زبان",
                                                       u"طبیعی",
                                                       u"فارسی",
                                                       u"تصویر",
                                                       u"پزشکی",
                                                       u"امنیت",
                                                       u"اینترنت",
                                                       u"اشیا",
                                                       u"مدل",
                                                       u"پیش‌بینی",
                                                       u"ترافیک",
                                                       u"انرژی",
                                                       u"بازشناسی",
                                                       u"گفتار"};
const std::array<const char16_t*, 24> kLatinWords = {
    u"learning", u"deep",       u"networks", u"graph",    u"analysis", u"data",
    u"optimal",  u"systems",    u"adaptive", u"streams",  u"language", u"models",
    u"robust",   u"imaging",    u"medical",  u"security", u"internet", u"things",
    u"scalable", u"prediction", u"traffic",  u"energy",   u"speech",   u"vision"};
const std::array<const char16_t*, 16> kPersianNames = {
    u"علی رضایی",  u"مریم احمدی",    u"حسین کریمی",   u"زهرا موسوی", u"محمد حسینی", u"فاطمه نوری",
    u"رضا تهرانی", u"سارا جعفری",    u"امیر صادقی",   u"لیلا قاسمی", u"مهدی عباسی", u"نرگس کاظمی",
    u"کاوه شریفی", u"نازنین فرهادی", u"بهرام یزدانی", u"شیوا نادری"};
const std::array<const char16_t*, 8> kLatinNames = {u"A. Smith",   u"B. Chen",  u"C. Müller",
                                                    u"D. Okafor",  u"E. Rossi", u"F. Tanaka",
                                                    u"G. Ivanova", u"H. Park"};

} // namespace

jet::TableSpec benchCatalogue(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Gives 0 to n - 1; n must not be 0. The plain remainder gives the same values with every
    // standard library, which std::uniform_int_distribution doesn't promise, and its bias is
    // negligible for such small n.
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(random() % static_cast<std::uint32_t>(n));
    };
    jet::TableSpec table;
    table.name = u"articles";
    table.columns = catalogue::articleColumns();
    table.rows.reserve(count);
    // count takes no part in the draws, so with one seed a smaller catalogue equals the first rows
    // of a larger one. A count of 0 leaves the columns and no rows.
    for (std::size_t i = 0; i < count; ++i) {
        const bool persian = pick(10) < 8;
        const std::size_t length = 60 + pick(61);
        std::u16string title;
        while (title.size() < length) {
            if (!title.empty()) {
                title.push_back(u' ');
            }
            title += persian ? kPersianWords[pick(kPersianWords.size())]
                             : kLatinWords[pick(kLatinWords.size())];
        }
        // The loop stops at or past the target, so the last word may be cut short. With a target
        // of 60 and 59 units so far, the space takes the 60th place and the next word is cut off
        // whole; a full stop then replaces the space, which keeps the length and avoids a trailing
        // blank.
        title.resize(length);
        if (title.back() == u' ') {
            title.back() = u'.';
        }
        std::u16string authors;
        const std::size_t authorCount = 2 + pick(5);
        for (std::size_t a = 0; a < authorCount; ++a) {
            if (a > 0) {
                authors += persian ? u"، " : u", ";
            }
            // Names are drawn independently, so one article can list the same author twice.
            authors += persian ? kPersianNames[pick(kPersianNames.size())]
                               : kLatinNames[pick(kLatinNames.size())];
        }
        const bool oral = pick(2) == 0;
        std::u16string filename = u"p";
        for (char c : std::to_string(i + 1)) {
            filename.push_back(static_cast<char16_t>(c));
        }
        // The values carry no column names, so their order has to agree with articleColumns().
        table.rows.push_back({std::int64_t(i + 1), std::move(title), std::move(authors),
                              std::int64_t(4 + pick(20)), oral, std::move(filename)});
    }
    return table;
}

std::string benchProgramFolder(std::size_t count) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("paperdesk-bench-" + std::to_string(count));
    const auto file = folder / "data.mdb";
    // Only the file's presence is tested, so a data.mdb from an earlier run is used as it is, even
    // after benchCatalogue has changed; delete it to have it written again.
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(folder);
        jet::Writer writer;
        writer.addTable(benchCatalogue(count));
        writer.writeFile(file.string());
    }
    return folder.string() + "/";
}

} // namespace bench
