#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace style {

// The pictures of the window, as compiled-in SVG sources, with their design sizes.
inline const QString bannerPicture = QStringLiteral(":/pictures/banner.svg");
inline const QString documentPicture = QStringLiteral(":/pictures/document.svg");
inline const QString openPicture = QStringLiteral(":/pictures/open.svg");
inline const QString savePicture = QStringLiteral(":/pictures/save.svg");
inline const QString iconPicture = QStringLiteral(":/pictures/icon.svg");
inline constexpr QSize bannerSize{651, 60};
inline constexpr QSize documentSize{48, 57};
inline constexpr QSize buttonPictureSize{48, 48};
inline constexpr int iconSizes[] = {256, 48, 32, 16};

// Where Qt Svg is missing (the Windows build), each picture is drawn from a PNG rendered on the
// build machine at each of these sizes and screen scales (Windows' own steps of scale).
struct RenderedPicture {
    const QString& path;
    QSize size;
};
inline const RenderedPicture renderedPictures[] = {
    {bannerPicture, bannerSize},      {documentPicture, documentSize},
    {openPicture, buttonPictureSize}, {savePicture, buttonPictureSize},
    {iconPicture, {256, 256}},        {iconPicture, {48, 48}},
    {iconPicture, {32, 32}},          {iconPicture, {16, 16}},
};
inline constexpr qreal renderedRatios[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0};

// The resource name of a picture's rendering at a size and scale, and of a rendered part of the
// style sheet ("arrow-up.svg" as "arrow-up@2x.png").
QString renderedName(const QString& path, QSize logicalSize, qreal devicePixelRatio);
QString renderedPartName(const QString& part, int scale);

// Renders an SVG picture at logicalSize for a screen of the given device pixel ratio, so that it
// stays crisp there. An unreadable source gives a null pixmap.
QPixmap renderPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio);

// The program icon at each of its stored sizes.
QIcon programIcon();

} // namespace style
