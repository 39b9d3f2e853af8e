// Renders an SVG picture to a square PNG of the given size, for the icon theme folders.
// Usage: paperdesk-render-icon SVG SIZE PNG

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: paperdesk-render-icon SVG SIZE PNG\n");
        return 2;
    }
    bool sizeOk = false;
    const int size = args[2].toInt(&sizeOk);
    if (!sizeOk || size < 1 || size > 1024) {
        std::fprintf(stderr, "paperdesk-render-icon: bad size '%s'\n", qPrintable(args[2]));
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "paperdesk-render-icon: cannot read '%s'\n", qPrintable(args[1]));
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A picture that is not square keeps its proportions, centred.
        QSizeF box = renderer.viewBoxF().size();
        if (box.isEmpty())
            box = QSizeF(size, size);
        box.scale(size, size, Qt::KeepAspectRatio);
        renderer.render(
            &painter,
            QRectF(QPointF((size - box.width()) / 2.0, (size - box.height()) / 2.0), box));
    }
    if (!image.save(args[3], "PNG")) {
        std::fprintf(stderr, "paperdesk-render-icon: cannot write '%s'\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
