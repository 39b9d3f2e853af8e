// The pictures, the style sheet and the drawn pieces of the dark look on their own.

#include "style/CheckBoxLook.h"
#include "style/ClearButton.h"
#include "style/DarkStyle.h"
#include "style/EntryLook.h"
#include "style/Fonts.h"
#include "style/Pictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

class StylePiecesTest : public QObject {
    Q_OBJECT

private slots:
    void picturesRenderAtTheirSizes_data();
    void picturesRenderAtTheirSizes();
    void bannerHasATransparentGround();
    void programIconSizes();
    void listFaceIsTheOneCompiledIn();
    void sheetParsesAndNamesOnlyKnownColours();
    void checkBoxTakesClicksOnItsWholeArea();
    void clearButtonSitsAtTheFieldsLeftEnd();
    void glowIsASoftGoldHalo();
};

void StylePiecesTest::picturesRenderAtTheirSizes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("designSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    // 1.8 lies between the stored scales of a build without Qt Svg. Each picture is drawn at
    // the code's design size and must come out at the window's size, written out here.
    for (const qreal ratio : {1.0, 2.0, 1.5, 1.8}) {
        const QByteArray r = QByteArray::number(ratio);
        QTest::newRow("banner " + r)
            << style::bannerPicture << style::bannerSize << QSize(651, 60) << ratio;
        QTest::newRow("document " + r)
            << style::documentPicture << style::documentSize << QSize(48, 57) << ratio;
        QTest::newRow("open " + r)
            << style::openPicture << style::buttonPictureSize << QSize(48, 48) << ratio;
        QTest::newRow("save " + r)
            << style::savePicture << style::buttonPictureSize << QSize(48, 48) << ratio;
        QTest::newRow("icon " + r) << style::iconPicture << QSize(48, 48) << QSize(48, 48) << ratio;
    }
}

void StylePiecesTest::picturesRenderAtTheirSizes() {
    QFETCH(QString, path);
    QFETCH(QSize, designSize);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    const QPixmap picture = style::renderPicture(path, designSize, ratio);
    QVERIFY(!picture.isNull());
    // Drawn at the screen's own pixels, so it is crisp there, and the same size to the layout.
    QCOMPARE(picture.size(), QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
    QCOMPARE(picture.deviceIndependentSize().toSize(), size);
    // Something is drawn, and not one flat colour.
    const QImage image = picture.toImage();
    int opaque = 0;
    QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    bool varied = false;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            opaque += qAlpha(image.pixel(x, y)) > 0x80 ? 1 : 0;
            varied = varied || image.pixel(x, y) != first;
        }
    }
    QVERIFY(opaque > 20);
    QVERIFY(varied);
}

void StylePiecesTest::bannerHasATransparentGround() {
    const QImage banner =
        style::renderPicture(style::bannerPicture, style::bannerSize, 1).toImage();
    for (const QPoint corner : {QPoint(0, 0), QPoint(650, 0), QPoint(0, 59), QPoint(650, 59),
                                QPoint(150, 5), QPoint(500, 55)}) {
        QCOMPARE(qAlpha(banner.pixel(corner)), 0);
    }
    // Gold lettering in the middle: warm, opaque pixels (red over blue).
    int gold = 0;
    for (int x = 240; x < 410; ++x) {
        const QRgb c = banner.pixel(x, 30);
        gold += (qAlpha(c) == 255 && qRed(c) > qBlue(c) + 60) ? 1 : 0;
    }
    QVERIFY(gold > 20);
    QVERIFY(style::renderPicture(QStringLiteral(":/pictures/missing.svg"), {10, 10}, 1).isNull());
}

void StylePiecesTest::programIconSizes() {
    const QIcon icon = style::programIcon();
    for (const int size : {16, 32, 48, 256}) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    }
}

void StylePiecesTest::listFaceIsTheOneCompiledIn() {
    // The faces come from the program's resources, so a machine without them draws the same.
    QCOMPARE(style::listFaceFamilies(),
             QStringList({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans")}));
    for (const QString& family : style::listFaceFamilies()) {
        bool added = false;
        for (int id = 0; id < 8; ++id) {
            added = added || QFontDatabase::applicationFontFamilies(id).contains(family);
        }
        QVERIFY2(added, qPrintable(family));
        QFont font(family);
        font.setPointSizeF(11);
        QCOMPARE(QFontInfo(font).family(), family);
    }
}

void StylePiecesTest::sheetParsesAndNamesOnlyKnownColours() {
    const QString sheet = style::darkStyleSheet();
    QVERIFY(sheet.contains(QLatin1String("ListBox_Articles")));
    QVERIFY2(style::unresolvedSheetNames(sheet).isEmpty(),
             qPrintable(style::unresolvedSheetNames(sheet).join(u',')));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)style ?sheet")));
    QWidget holder;
    holder.setStyleSheet(sheet);
    auto* edit = new QLineEdit(&holder);
    edit->setObjectName(QStringLiteral("ClearingEdit1"));
    holder.ensurePolished();
    edit->ensurePolished();
    QCOMPARE(edit->palette().color(QPalette::Text), QColor::fromRgba(0xFFEAEAEA));
}

void StylePiecesTest::checkBoxTakesClicksOnItsWholeArea() {
    QWidget holder;
    holder.resize(200, 60);
    auto* box = new QCheckBox(QStringLiteral("عنوان"), &holder);
    box->setGeometry(10, 10, 64, 40);
    style::CheckBoxLook::install(box);
    QCOMPARE(style::CheckBoxLook::install(box), style::CheckBoxLook::of(box));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    struct Case {
        QPoint at;
        const char* place;
    };
    // The square at the right end, the caption, and the empty left end all take the click.
    for (const Case& c :
         {Case{{54, 20}, "square"}, Case{{30, 20}, "caption"}, Case{{2, 38}, "left end"}}) {
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, c.at);
        QVERIFY2(box->isChecked() != before, c.place);
    }
    // A press that leaves the box before its release is no click.
    const bool before = box->isChecked();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(54, 20));
    QMouseEvent away(QEvent::MouseMove, QPointF(120, 20), box->mapToGlobal(QPointF(120, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &away);
    QVERIFY(!box->isDown());
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(120, 20));
    QCOMPARE(box->isChecked(), before);
    // The keyboard still toggles it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->isChecked(), !before);
    // A disabled box takes no click.
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(54, 20));
    QCOMPARE(box->isChecked(), !before);
}

void StylePiecesTest::clearButtonSitsAtTheFieldsLeftEnd() {
    QLineEdit field;
    field.resize(273, 24);
    style::ClearButton* button = style::ClearButton::attachTo(&field);
    QVERIFY(button != nullptr);
    QCOMPARE(style::ClearButton::attachTo(&field), button);
    QCOMPARE(field.findChildren<style::ClearButton*>().size(), 1);
    QCOMPARE(button->objectName(), QStringLiteral("clearbutton"));
    QCOMPARE(button->geometry(), QRect(2, 2, 20, 20));
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QVERIFY(button->isVisible());
    field.resize(300, 30);
    QCOMPARE(button->geometry(), QRect(2, 2, 26, 26));
}

void StylePiecesTest::glowIsASoftGoldHalo() {
    QPixmap square(20, 20);
    square.fill(Qt::white);
    QImage canvas(80, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        style::paintGlow(painter, QRectF(30, 30, 20, 20), square);
    }
    const QRgb near = canvas.pixel(52, 40);
    QVERIFY(qAlpha(near) > 0x30);
    // Never more than the glow's opacity.
    QVERIFY(qAlpha(near) <= qRound(0.6 * 255) + 1);
    // Gold: the colour of the glow, un-premultiplied.
    const QColor gold = QColor::fromRgba(0xFFFFD700);
    QVERIFY(std::abs(qRed(near) * 255 / qAlpha(near) - gold.red()) <= 8);
    QVERIFY(std::abs(qGreen(near) * 255 / qAlpha(near) - gold.green()) <= 8);
    QVERIFY(qBlue(near) * 255 / qAlpha(near) <= 16);
    // Soft: fading with the distance, gone far from the picture.
    QVERIFY(qAlpha(canvas.pixel(56, 40)) < qAlpha(near));
    QCOMPARE(qAlpha(canvas.pixel(75, 40)), 0);
    QCOMPARE(qAlpha(canvas.pixel(2, 2)), 0);
}

QTEST_MAIN(StylePiecesTest)

#include "StylePiecesTest.moc"
