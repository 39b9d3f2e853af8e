// A full repaint of the article list at 1000 x 500, scrolled to the middle, with few and with
// many entries: the cost is to be the same, since only the visible entries are painted.
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/EntryTemplate.h"
#include "style/DarkStyle.h"
#include "style/Pictures.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<catalogue::ArticleEntry> entries(std::size_t count) {
    std::vector<catalogue::ArticleEntry> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto& e = out[i];
        e.setText(catalogue::EntryText::Title,
                  u"یادگیری عمیق برای بازشناسی گفتار فارسی در "
                  u"سامانه‌های "
                  u"هوشمند " +
                      std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
        e.setText(catalogue::EntryText::AuthorsLine,
                  u"نویسندگان: علی رضایی، مریم احمدی، حسین کریمی");
        e.setText(catalogue::EntryText::DetailsLine, u" نوع ارائه : شفاهی  :تعداد صفحات12");
        e.setText(catalogue::EntryText::PaperKey, u"oral\\p1");
        e.setId(static_cast<std::int32_t>(i));
        e.parts = catalogue::PartsComplete;
    }
    return out;
}

void BM_RepaintList(benchmark::State& state) {
    app::ArticleListModel model;
    model.setPictures({style::renderPicture(style::documentPicture, style::documentSize, 1),
                       style::renderPicture(style::openPicture, style::buttonPictureSize, 1),
                       style::renderPicture(style::savePicture, style::buttonPictureSize, 1)});
    model.setEntries(entries(static_cast<std::size_t>(state.range(0))));
    app::ArticleListView view;
    view.setArticleDelegate(new app::ArticleDelegate(
        app::EntryTemplate::fromFile(style::entryTemplateResource), &view));
    view.setModel(&model);
    view.setAlternatingRowColors(true);
    view.resize(1000, 500);
    view.show();
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_RepaintList)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
