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

// Renders an SVG picture at logicalSize for a screen of the given device pixel ratio, so that it
// stays crisp there. An unreadable source gives a null pixmap.
QPixmap renderPicture(const QString& path, QSize logicalSize, qreal devicePixelRatio);

// The program icon at each of its stored sizes.
QIcon programIcon();

} // namespace style
