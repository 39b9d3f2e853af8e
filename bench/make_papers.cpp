// Writes a benchmark program folder with papers: make_papers FOLDER COUNT [DISTINCT]
// FOLDER/data.mdb holds bench::benchCatalogue(COUNT), and each row's PDF holds the pages of
// bench::paperPages, drawn with the tree's Persian face by Qt's PDF writer on several threads.
// With DISTINCT below COUNT only that many papers are drawn, and paper i is a copy of paper
// i % DISTINCT. The catalogue is written last, so that a folder that has one is complete.
#include "BenchCatalogue.h"
#include "PaperText.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

QString toQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool writePaper(const std::filesystem::path& path, std::size_t index) {
    QPdfWriter pdf(QString::fromStdString(path.string()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(96);
    pdf.setCreator(QStringLiteral("PaperDesk benchmark"));
    QPainter painter(&pdf);
    if (!painter.isActive()) {
        return false;
    }
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans")});
    font.setPointSizeF(9);
    painter.setFont(font);
    const QRectF page = QRectF(painter.viewport()).adjusted(50, 50, -50, -50);
    const auto pages = bench::paperPages(index);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !pdf.newPage()) {
            return false;
        }
        const QString text = toQString(pages[p]);
        const bool persian = text.isRightToLeft();
        painter.setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(page, Qt::TextWordWrap | (persian ? Qt::AlignRight : Qt::AlignLeft), text);
    }
    return painter.end();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_papers FOLDER COUNT [DISTINCT]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::size_t count = std::strtoull(argv[2], nullptr, 10);
    const std::size_t distinct =
        std::min(count, argc == 4 ? std::size_t(std::strtoull(argv[3], nullptr, 10)) : count);
    if (QFontDatabase::addApplicationFont(QStringLiteral(PAPERDESK_LIST_FACE)) < 0) {
        std::fprintf(stderr, "make_papers: cannot load %s\n", PAPERDESK_LIST_FACE);
        return 1;
    }
    const jet::TableSpec table = bench::benchCatalogue(count);
    std::vector<std::filesystem::path> paths;
    for (const auto& row : table.rows) {
        const auto& name = std::get<std::u16string>(row[5]);
        paths.push_back(folder / "articles" / (std::get<bool>(row[4]) ? "oral" : "poster") /
                        (std::string(name.begin(), name.end()) + ".pdf"));
    }
    std::filesystem::create_directories(folder / "articles" / "oral");
    std::filesystem::create_directories(folder / "articles" / "poster");
    std::filesystem::remove(folder / "data.mdb");

    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::vector<std::thread> threads;
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < distinct && !failed; i = next++) {
                if (!writePaper(paths[i], i)) {
                    std::fprintf(stderr, "make_papers: cannot write %s\n", paths[i].c_str());
                    failed = true;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    if (failed) {
        return 1;
    }
    for (std::size_t i = distinct; i < count; ++i) {
        std::filesystem::copy_file(paths[i % distinct], paths[i],
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    try {
        jet::Writer writer;
        writer.addTable(table);
        writer.writeFile((folder / "data.mdb").string());
    } catch (const jet::Error& e) {
        std::fprintf(stderr, "make_papers: %s\n", e.what());
        return 1;
    }
    std::printf("%zu papers (%zu drawn on %u threads) in %.1f s\n", count, distinct, workers,
                took.count());
    return 0;
}
