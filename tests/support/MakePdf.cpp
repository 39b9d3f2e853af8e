// paperdesk-make-pdf TEXT PDF [TEXT PDF]...: writes each UTF-8 text file as a PDF, its pages
// separated by form feeds, each line of a page a paragraph. Qt shapes Persian as it draws, so the
// PDF holds Arabic presentation forms in visual order, as many real papers do. A page whose text
// is empty gets only a framed rectangle and a small image: a page with no text on it, as a
// scanned page has. Runs offscreen.
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextOption>

#include <cstdio>

namespace {

// The face of the Persian pages, from the machine's fonts (fonts-noto-ui-core).
QString paperFamily() {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansArabicUI-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("Noto Sans Arabic UI") : families.front();
}

void drawPicture(QPainter& painter, const QRect& area) {
    painter.drawRect(area);
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x * 4, y * 5, 128));
        }
    }
    painter.drawImage(area.adjusted(20, 20, -20, -20), image);
}

void drawPage(QPainter& painter, const QString& text) {
    const QRect area = painter.viewport().adjusted(60, 60, -60, -60);
    if (text.trimmed().isEmpty()) {
        drawPicture(painter, area.adjusted(0, 0, 0, -area.height() / 2));
        return;
    }
    qreal top = area.top();
    for (const QString& paragraph : text.split(u'\n')) {
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        const bool rightToLeft = paragraph.isRightToLeft();
        option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        const QRectF box(area.left(), top, area.width(), area.bottom() - top);
        const QRectF used = painter.boundingRect(box, paragraph, option);
        painter.drawText(box, paragraph, option);
        top += used.height() + painter.fontMetrics().lineSpacing() / 2.0;
    }
}

bool writePdf(const QString& textFile, const QString& pdfFile, const QFont& font) {
    QFile in(textFile);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "paperdesk-make-pdf: cannot read %s\n", qPrintable(textFile));
        return false;
    }
    const QStringList pages = QString::fromUtf8(in.readAll()).split(u'\f');
    QPdfWriter pdf(pdfFile);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setResolution(96);
    pdf.setCreator(QStringLiteral("PaperDesk tests"));
    QPainter painter(&pdf);
    if (!painter.isActive()) {
        std::fprintf(stderr, "paperdesk-make-pdf: cannot write %s\n", qPrintable(pdfFile));
        return false;
    }
    painter.setFont(font);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            pdf.newPage();
        }
        drawPage(painter, pages[i]);
    }
    if (!painter.end()) {
        std::fprintf(stderr, "paperdesk-make-pdf: cannot write %s\n", qPrintable(pdfFile));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() % 2 == 0) {
        std::fprintf(stderr, "usage: paperdesk-make-pdf TEXT PDF [TEXT PDF]...\n");
        return 2;
    }
    QFont font(paperFamily());
    font.setPointSize(11);
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (!writePdf(args[i], args[i + 1], font)) {
            return 1;
        }
    }
    return 0;
}
