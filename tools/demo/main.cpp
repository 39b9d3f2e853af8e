// Writes the demo program folder: a catalogue of the demo conference and a small PDF for each
// paper, showing its title and authors.
#include "DemoDisc.h"

#include "text/Utf8.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

#include <cstdio>

namespace {

QString toQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool writePaper(const QString& path, const demo::DemoPaper& paper) {
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(96);
    pdf.setTitle(toQString(paper.title));
    pdf.setCreator(QStringLiteral("PaperDesk demo"));
    QPainter painter(&pdf);
    if (!painter.isActive()) {
        return false;
    }
    const QRect page = painter.viewport().adjusted(60, 80, -60, -60);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    QFont font(QStringLiteral("Noto Sans Arabic UI"));
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(page.left(), page.top(), page.width(), 160), toQString(paper.title),
                     option);
    font.setPointSize(12);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRectF(page.left(), page.top() + 180, page.width(), 120),
                     toQString(paper.authors), option);
    painter.drawText(QRectF(page.left(), page.top() + 320, page.width(), 40),
                     QStringLiteral("Velmora — %1 pages — %2")
                         .arg(paper.pages)
                         .arg(paper.oral ? QStringLiteral("oral") : QStringLiteral("poster")),
                     option);
    // The body, as a paragraph in its own direction.
    const QString body = toQString(paper.body);
    QTextOption bodyOption(body.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    bodyOption.setTextDirection(body.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    bodyOption.setWrapMode(QTextOption::WordWrap);
    painter.drawText(QRectF(page.left(), page.top() + 400, page.width(), page.height() - 400), body,
                     bodyOption);
    return painter.end();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: paperdesk-demo FOLDER\n"
                             "Writes a demo program folder: data.mdb and articles/.\n");
        return 2;
    }
    const QDir folder(args[1]);
    if (!QDir().mkpath(folder.filePath(QStringLiteral("articles/oral"))) ||
        !QDir().mkpath(folder.filePath(QStringLiteral("articles/poster")))) {
        std::fprintf(stderr, "paperdesk-demo: cannot make folders in %s\n", qPrintable(args[1]));
        return 1;
    }
    const auto papers = demo::demoPapers();
    for (const auto& paper : papers) {
        const QString path =
            folder.filePath(QStringLiteral("articles/%1/%2.pdf")
                                .arg(paper.oral ? QStringLiteral("oral") : QStringLiteral("poster"),
                                     toQString(paper.filename)));
        if (!writePaper(path, paper)) {
            std::fprintf(stderr, "paperdesk-demo: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    try {
        jet::Writer writer;
        writer.addTable(demo::demoTable(papers));
        writer.writeFile(folder.filePath(QStringLiteral("data.mdb")).toStdString());
    } catch (const jet::Error& e) {
        std::fprintf(stderr, "paperdesk-demo: %s\n", e.what());
        return 1;
    }
    std::printf("%zu papers written to %s\n", papers.size(),
                qPrintable(QFileInfo(args[1]).absoluteFilePath()));
    return 0;
}
