// paperdesk-render-pictures FOLDER: the window's SVG pictures as PNGs, at every size and screen
// scale the window draws them, and the style sheet's SVG parts at 1x, 2x and 3x (in
// FOLDER/parts), for a build whose Qt has no Qt Svg. Runs on the build machine, offscreen.
#include "style/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

namespace {

bool save(const QImage& image, const QString& file) {
    if (image.isNull() || !image.save(file, "PNG")) {
        std::fprintf(stderr, "paperdesk-render-pictures: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: paperdesk-render-pictures FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("parts"))) {
        std::fprintf(stderr, "paperdesk-render-pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const auto& picture : style::renderedPictures) {
        for (const qreal ratio : style::renderedRatios) {
            const QString name =
                QFileInfo(style::renderedName(picture.path, picture.size, ratio)).fileName();
            ok = save(style::renderPicture(picture.path, picture.size, ratio).toImage(),
                      out.filePath(name)) &&
                 ok;
        }
    }
    const QDir parts(QStringLiteral(":/style"), QStringLiteral("*.svg"));
    for (const QString& part : parts.entryList(QDir::Files)) {
        QSvgRenderer renderer(parts.filePath(part));
        for (const int scale : {1, 2, 3}) {
            QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter);
            }
            ok = save(image, out.filePath(QStringLiteral("parts/") +
                                          style::renderedPartName(part, scale))) &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
