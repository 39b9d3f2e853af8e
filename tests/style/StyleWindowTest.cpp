// The window's dark look as the user sees it: colours read off the real window, grabbed on the
// offscreen platform at its stored size, at the places where each part of the look is drawn.

#include "ProgramFolder.h"

#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/MainWindow.h"
#include "style/CheckBoxLook.h"
#include "style/MenuLook.h"
#include "textindex/TextIndex.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The look's colours as the window must show them (ARGB), written out here rather than taken
// from the code that draws them.
namespace palette {
constexpr QRgb ground = 0xFF343434;
constexpr QRgb band = 0x20000000;
constexpr QRgb selection[] = {0x808C782B, 0x807F6E2B, 0x8072632B};
constexpr QRgb focusedSelection[] = {0x808C782B, 0x807F6A2B, 0x8072612B};
constexpr QRgb scrollTrack = 0xFF484848;
constexpr QRgb scrollHover = 0xFF585858;
constexpr QRgb scrollOutline = 0xFF1C1C1C;
constexpr QRgb scrollInline = 0xFF595959;
constexpr QRgb checkSquare = 0xFF585858;
constexpr QRgb checkSquareHover = 0xFF686868;
constexpr QRgb checkOutline = 0xFF1C1C1C;
constexpr QRgb checkInline = 0xFF595959;
constexpr QRgb checkMark = 0xFF000000;
constexpr QRgb checkCaption = 0xFFF3F3F3;
constexpr QRgb fieldFill = 0xAB191919;
constexpr QRgb fieldOutline = 0xFFDAA51D;
constexpr QRgb fieldInline = 0xFF181818;
constexpr QRgb fieldText = 0xFFEAEAEA;
constexpr QRgb fieldSelection[] = {0x802B798C, 0x802B6E7F, 0x802B6472};
constexpr QRgb clearCross = 0xFFE0E0E0;
constexpr QRgb clearDiscHover = 0xAF808080;
constexpr QRgb menuPanel = 0xFF333333;
constexpr QRgb menuOutline = 0xFF222222;
constexpr QRgb menuHighlight[] = {0xFF585858, 0xFF515151, 0xFF494949};
constexpr QRgb menuHighlightOutline = 0xFF6A6A6A;
constexpr QRgb matchMark = 0xFF1B4752;
} // namespace palette

// A colour composed over another, as the screen shows a translucent one.
QRgb over(QRgb top, QRgb under) {
    const int a = qAlpha(top);
    const auto mix = [a](int t, int u) { return (t * a + u * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

QString describe(QRgb c) {
    return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Compares one pixel with a tolerance for anti-aliasing; names the place in the failure.
bool pixelNear(const QImage& image, QPoint at, QRgb expected, int tolerance, const char* place) {
    if (!image.rect().contains(at)) {
        qWarning("%s: (%d, %d) is outside the picture", place, at.x(), at.y());
        return false;
    }
    const QRgb actual = image.pixel(at);
    const bool ok = std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
                    std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
                    std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
    if (!ok) {
        qWarning("%s at (%d, %d): %s, expected %s", place, at.x(), at.y(),
                 qPrintable(describe(actual)), qPrintable(describe(expected)));
    }
    return ok;
}

// The same without a word, for conditions polled until they hold.
bool pixelIs(const QImage& image, QPoint at, QRgb expected, int tolerance) {
    if (!image.rect().contains(at)) {
        return false;
    }
    const QRgb actual = image.pixel(at);
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

int brightness(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

const QRgb fieldGround = over(palette::fieldFill, palette::ground);

std::vector<testsupport::ArticleRowSpec> rows(int count) {
    std::vector<testsupport::ArticleRowSpec> result;
    for (int i = 1; i <= count; ++i) {
        testsupport::ArticleRowSpec row;
        row.id = std::int64_t{i};
        row.title = u"T" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        row.aut = std::u16string(u"A");
        row.pages = std::int64_t{i};
        row.exdata = (i % 2) == 0;
        row.filename = std::u16string(u"p.pdf");
        result.push_back(row);
    }
    return result;
}

// A program folder with a catalogue of `count` articles and the window over it, shown.
struct ShownWindow {
    testsupport::ProgramFolder folder;
    std::unique_ptr<app::MainWindow> window;

    // withIndex: the folder also holds an index of the papers' text, which brings its box.
    explicit ShownWindow(int count, bool withIndex = false) {
        folder.writeArticles(rows(count));
        if (withIndex) {
            textindex::IndexWriter writer(textindex::indexPath(folder.root()));
            writer.add(1, u"poster\\p.pdf", u"The first paper's text holds a passage.");
            writer.commit();
        }
        window = std::make_unique<app::MainWindow>(QString::fromStdString(folder.path()));
        window->resize(1000, 600);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            qWarning("the window was not exposed");
        }
    }

    template <typename T> T* child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QImage grab() const { return window->grab().toImage(); }
    // Keeps a picture of the window for a person to look at, when PAPERDESK_SNAPSHOT_DIR is set.
    void snapshot(const QImage& image, const char* name) const {
        const QByteArray dir = qgetenv("PAPERDESK_SNAPSHOT_DIR");
        if (!dir.isEmpty()) {
            image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
        }
    }
    // A widget's rect in window coordinates.
    QRect placeOf(const QWidget* widget) const {
        return QRect(widget->mapTo(window.get(), QPoint(0, 0)), widget->size());
    }
};

} // namespace

class StyleWindowTest : public QObject {
    Q_OBJECT

private slots:
    void groundAndSearchField();
    void checkBoxes();
    void countAndNoMatchLine();
    void checkMarkTiming();
    void hoverStates();
    void entriesBandAndSelection();
    void entriesLieOnePixelInside();
    void scrollBar();
    void contextMenu();
    void passageTooltip();
    void dialogsKeepThePlatformLook();
};

void StyleWindowTest::groundAndSearchField() {
    ShownWindow shown(3);
    auto* field = shown.child<QLineEdit>("ClearingEdit1");
    QVERIFY(field != nullptr);
    field->setText(QStringLiteral("Velmora"));
    const QImage image = shown.grab();
    shown.snapshot(image, "window.png");
    const QRect f = shown.placeOf(field);

    // The free part of the search bar, left of the check boxes, and the banner's empty left.
    QVERIFY(pixelNear(image, {270, 80}, palette::ground, 0, "search bar ground"));
    QVERIFY(pixelNear(image, {100, 30}, palette::ground, 0, "banner strip ground"));

    // The amber frame with its dark inner line all round, the translucent near-black fill.
    const int midX = f.left() + f.width() / 2, midY = f.top() + f.height() / 2;
    QVERIFY(pixelNear(image, {midX, f.top()}, palette::fieldOutline, 2, "field frame top"));
    QVERIFY(pixelNear(image, {midX, f.bottom()}, palette::fieldOutline, 2, "field frame bottom"));
    QVERIFY(pixelNear(image, {f.left(), midY}, palette::fieldOutline, 2, "field frame left"));
    QVERIFY(pixelNear(image, {f.right(), midY}, palette::fieldOutline, 2, "field frame right"));
    QVERIFY(pixelNear(image, {midX, f.top() + 1}, palette::fieldInline, 2, "field inner line"));
    QVERIFY(pixelNear(image, {f.right() - 1, midY}, palette::fieldInline, 2, "field inner line"));
    QVERIFY(pixelNear(image, {midX, f.top() + 3}, fieldGround, 2, "field fill"));

    // The text stands at the right of the field, in its light colour; the clear button's cross
    // at the left end.
    int leftmostText = f.right(), rightmostText = f.left();
    int brightest = 0;
    for (int x = f.left() + 24; x < f.right() - 1; ++x) {
        for (int y = f.top() + 3; y < f.bottom() - 2; ++y) {
            const QRgb c = image.pixel(x, y);
            if (brightness(c) > 0x80) {
                leftmostText = qMin(leftmostText, x);
                rightmostText = qMax(rightmostText, x);
                brightest = qMax(brightest, brightness(c));
            }
        }
    }
    QVERIFY2(rightmostText > f.right() - 12, "the text ends at the field's right end");
    QVERIFY2(leftmostText > f.left() + f.width() / 2, "the text stays at the right");
    QVERIFY(std::abs(brightest - brightness(palette::fieldText)) <= 6);
    QVERIFY(pixelNear(image, {f.left() + 12, f.top() + 12}, palette::clearCross, 24,
                      "clear button cross"));

    // Selected text lies on the blue-grey gradient; the frame stays amber with the focus.
    const QRgb selection = over(palette::fieldSelection[1], fieldGround);
    const auto selectionPixels = [&](const QImage& picture) {
        int count = 0;
        for (int x = f.left() + 24; x < f.right() - 1; ++x) {
            for (int y = f.top() + 3; y < f.bottom() - 2; ++y) {
                count += pixelIs(picture, {x, y}, selection, 10) ? 1 : 0;
            }
        }
        return count;
    };
    QCOMPARE(selectionPixels(image), 0);
    field->setFocus();
    field->selectAll();
    QTRY_VERIFY(field->hasFocus());
    const QImage focused = shown.grab();
    QVERIFY(selectionPixels(focused) > 40);
    QVERIFY(pixelNear(focused, {midX, f.top()}, palette::fieldOutline, 2, "frame with focus"));
    QVERIFY(pixelNear(focused, {midX, f.top() + 1}, palette::fieldInline, 2, "inner line"));
    field->clearFocus();
}

void StyleWindowTest::checkBoxes() {
    ShownWindow shown(3, true);
    struct Case {
        const char* name;
        bool checked;
    };
    auto* paperText = shown.child<QCheckBox>("CheckBox_PaperText");
    QVERIFY(paperText != nullptr);
    QVERIFY(style::CheckBoxLook::of(paperText) != nullptr);
    paperText->setChecked(true);
    QTRY_COMPARE(style::CheckBoxLook::of(paperText)->mark(), 1.0);
    for (const Case& c : {Case{"CheckBox_Title", true}, Case{"CheckBox_Authors", false},
                          Case{"CheckBox_PaperText", true}}) {
        const QImage image = shown.grab();
        auto* box = shown.child<QCheckBox>(c.name);
        QVERIFY(box != nullptr && box->isVisible());
        QCOMPARE(box->isChecked(), c.checked);
        const QRect b = shown.placeOf(box);
        // The square: 13 × 13, centred in the 20-wide column at the right end.
        const int left = b.right() - 19 + 3, top = b.top() + (b.height() - 13) / 2;
        const QPoint centre(left + 6, top + 6);
        QVERIFY(pixelNear(image, {left, top + 6}, palette::checkOutline, 2, c.name));
        QVERIFY(pixelNear(image, {left + 12, top + 6}, palette::checkOutline, 2, c.name));
        QVERIFY(pixelNear(image, {left + 1, top + 6}, palette::checkInline, 2, c.name));
        QVERIFY(pixelNear(image, {left + 3, top + 6}, palette::checkSquare, 2, c.name));
        QVERIFY(pixelNear(image, centre, c.checked ? palette::checkMark : palette::checkSquare, 12,
                          c.name));
        QVERIFY(pixelNear(image, {left + 6, top - 2}, palette::ground, 0, "above the square"));
        // The caption in its light colour, standing right against the box, no further left
        // than the control.
        int rightmostCaption = b.left(), brightest = 0;
        for (int x = b.left(); x < b.right() - 19; ++x) {
            for (int y = b.top(); y <= b.bottom(); ++y) {
                const int light = brightness(image.pixel(x, y));
                if (light > 0x90) {
                    rightmostCaption = qMax(rightmostCaption, x);
                }
                brightest = qMax(brightest, light);
            }
        }
        QVERIFY2(rightmostCaption >= b.right() - 19 - 6, c.name);
        QVERIFY(std::abs(brightest - brightness(palette::checkCaption)) <= 8);
        // No focus mark: a focused box looks like an unfocused one.
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(shown.grab().copy(b), image.copy(b));
        // Once the keyboard has moved the focus, the caption takes the dotted mark in the
        // caption's grey; nothing of the box takes a colour.
        shown.window->setAttribute(Qt::WA_KeyboardFocusChange);
        box->update();
        const QImage marked = shown.grab();
        shown.window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        box->clearFocus();
        QVERIFY2(marked.copy(b) != image.copy(b), c.name);
        for (int x = b.left(); x <= b.right(); ++x) {
            for (int y = b.top(); y <= b.bottom(); ++y) {
                const QRgb p = marked.pixel(x, y);
                if (std::abs(qRed(p) - qBlue(p)) > 12 || std::abs(qGreen(p) - qBlue(p)) > 12) {
                    QFAIL(qPrintable(QStringLiteral("%1: %2 at (%3, %4)")
                                         .arg(QLatin1String(c.name), describe(p))
                                         .arg(x)
                                         .arg(y)));
                }
            }
        }
    }
}

// The brightest colour drawn inside a rect of the window's picture.
QRgb brightestIn(const QImage& image, const QRect& rect) {
    QRgb brightest = 0;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (brightness(image.pixel(x, y)) > brightness(brightest)) {
                brightest = image.pixel(x, y);
            }
        }
    }
    return brightest;
}

// The count at the search bar's left and the line over a list that a search left empty are
// drawn in the captions' colour on the ground; the rest of the bar's free part stays ground.
void StyleWindowTest::countAndNoMatchLine() {
    ShownWindow shown(3);
    auto* count = shown.child<QLabel>("Label_PaperCount");
    auto* line = shown.child<QLabel>("Label_NoMatch");
    auto* field = shown.child<QLineEdit>("ClearingEdit1");
    QVERIFY(count != nullptr && line != nullptr && field != nullptr);
    field->setText(QStringLiteral("zzz"));
    QTRY_VERIFY(line->isVisible());
    const QImage image = shown.grab();
    const auto inCaptionColour = [&](const QRect& rect, const char* place) {
        const QRgb brightest = brightestIn(image, rect);
        const bool ok = std::abs(qRed(brightest) - qRed(palette::checkCaption)) <= 16 &&
                        std::abs(qGreen(brightest) - qGreen(palette::checkCaption)) <= 16 &&
                        std::abs(qBlue(brightest) - qBlue(palette::checkCaption)) <= 16;
        if (!ok) {
            qWarning("%s: brightest %s", place, qPrintable(describe(brightest)));
        }
        return ok;
    };
    const QRect c = shown.placeOf(count);
    QVERIFY(c.right() < 539);
    QVERIFY(inCaptionColour(c, "count"));
    QVERIFY(inCaptionColour(shown.placeOf(line), "no-match line"));
    QVERIFY(pixelNear(image, {c.left() + 2, c.top() + 2}, palette::ground, 0, "behind the count"));
    QVERIFY(
        pixelNear(image, {c.right() - 2, c.center().y()}, palette::ground, 0, "bar's free part"));
}

void StyleWindowTest::checkMarkTiming() {
    ShownWindow shown(3);
    auto* box = shown.child<QCheckBox>("CheckBox_Authors");
    QVERIFY(box != nullptr);
    const QRect b = shown.placeOf(box);
    const QPoint centre(b.right() - 19 + 3 + 6, b.top() + (b.height() - 13) / 2 + 6);

    box->setChecked(true);
    // The cross fades in rather than jumping there.
    QVERIFY(style::CheckBoxLook::of(box)->mark() < 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), centre, palette::checkMark, 12), 400);
    // Unchecking removes the cross at once: the very next picture shows the bare square.
    box->setChecked(false);
    QVERIFY(pixelNear(shown.grab(), centre, palette::checkSquare, 2, "cross after unchecking"));
    QCOMPARE(style::CheckBoxLook::of(box)->mark(), 0.0);
}

void StyleWindowTest::hoverStates() {
    ShownWindow shown(3);
    auto* box = shown.child<QCheckBox>("CheckBox_Authors");
    auto* field = shown.child<QLineEdit>("ClearingEdit1");
    QVERIFY(box != nullptr && field != nullptr);
    const QRect b = shown.placeOf(box), f = shown.placeOf(field);
    const QPoint squareFill(b.right() - 19 + 3 + 3, b.top() + (b.height() - 13) / 2 + 3);
    // A point of the clear button's disc outside its cross.
    const QPoint disc(f.left() + 12, f.top() + 4);
    const QRgb hoveredDisc =
        over(qRgba(0x80, 0x80, 0x80, qAlpha(palette::clearDiscHover) / 2), fieldGround);

    QVERIFY(pixelNear(shown.grab(), disc, fieldGround, 3, "clear button at rest"));

    QTest::mouseMove(box, QPoint(b.width() - 10, b.height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), squareFill, palette::checkSquareHover, 2), 400);

    QTest::mouseMove(field, QPoint(12, 12));
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), squareFill, palette::checkSquare, 2), 400);
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), disc, hoveredDisc, 4), 400);
    // The cross dims with the whole button.
    const QRgb dimmedCross =
        over(qRgba(0xE0, 0xE0, 0xE0, 0x80), over(palette::clearDiscHover, fieldGround));
    QVERIFY(
        pixelNear(shown.grab(), {f.left() + 12, f.top() + 12}, dimmedCross, 24, "cross hovered"));

    QTest::mouseMove(shown.window.get(), QPoint(270, 80));
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), disc, fieldGround, 3), 400);
}

void StyleWindowTest::entriesBandAndSelection() {
    ShownWindow shown(4);
    app::ArticleListView& list = shown.window->articleList();
    QAbstractItemModel* model = list.model();
    QVERIFY(model != nullptr && model->rowCount() == 4);
    const QPoint viewport = list.viewport()->mapTo(shown.window.get(), QPoint(0, 0));
    const auto rowRect = [&](int row) {
        return list.visualRect(model->index(row, 0)).translated(viewport);
    };
    // A point low in the entry, left of its texts and right of its buttons: only the band or
    // the selection is drawn there.
    const auto plain = [&](int row) { return QPoint(300, rowRect(row).bottom() - 1); };
    const QRgb band = over(palette::band, palette::ground);

    QImage image = shown.grab();
    QVERIFY(pixelNear(image, plain(0), palette::ground, 0, "first entry"));
    QVERIFY(pixelNear(image, plain(1), band, 1, "band of the second entry"));
    QVERIFY(pixelNear(image, plain(2), palette::ground, 0, "third entry"));
    QVERIFY(pixelNear(image, plain(3), band, 1, "band of the fourth entry"));

    // Black pixels along an entry's top edge: the dotted outline's dots.
    const auto dotsOnTop = [&](const QImage& picture, int row) {
        int dots = 0;
        const QRect r = rowRect(row);
        for (int x = 200; x < 400; ++x) {
            dots += brightness(picture.pixel(x, r.top())) < 0x10 ? 1 : 0;
        }
        return dots;
    };
    const QRgb selected = over(palette::selection[0], palette::ground);
    const QRgb focusedSelected = over(palette::focusedSelection[0], palette::ground);

    shown.child<QLineEdit>("ClearingEdit1")->setFocus();
    list.setCurrentIndex(model->index(2, 0));
    QTRY_VERIFY(!list.hasFocus());
    image = shown.grab();
    QVERIFY(pixelNear(image, plain(2), selected, 4, "selection without focus"));
    QCOMPARE(dotsOnTop(image, 2), 0);

    list.setFocus();
    QTRY_VERIFY(list.hasFocus());
    image = shown.grab();
    QVERIFY(pixelNear(image, plain(2), focusedSelected, 4, "selection with focus"));
    const int dots = dotsOnTop(image, 2);
    QVERIFY2(dots > 50 && dots < 150, qPrintable(QString::number(dots)));
    // The selected band over the band of an even entry is the same look.
    list.setCurrentIndex(model->index(3, 0));
    image = shown.grab();
    QVERIFY(pixelNear(image, plain(3), over(palette::focusedSelection[0], band), 4,
                      "selection over the band"));
    QVERIFY(pixelNear(image, plain(2), palette::ground, 0, "deselected entry"));
}

void StyleWindowTest::entriesLieOnePixelInside() {
    // The list fills the window below the search bar: (0, 100), 1000 x 500.
    for (const bool scrolling : {false, true}) {
        ShownWindow shown(scrolling ? 20 : 3);
        app::ArticleListView& list = shown.window->articleList();
        QCOMPARE(list.verticalScrollBar()->isVisible(), scrolling);
        // Clear of the scroll bar, which keeps to the list's right edge at x 985.
        QCOMPARE(shown.placeOf(list.viewport()), QRect(1, 101, scrolling ? 983 : 998, 498));
        shown.child<QLineEdit>("ClearingEdit1")->setFocus();
        list.setCurrentIndex(list.model()->index(0, 0));
        QTRY_VERIFY(!list.hasFocus());
        const QImage image = shown.grab();
        const QRgb band = over(palette::band, palette::ground);
        const int bandY = 101 + 52 + 26; // inside the second entry
        QVERIFY(pixelNear(image, {300, 100}, palette::ground, 0, "above the first entry"));
        QVERIFY(pixelNear(image, {300, 101}, over(palette::selection[2], palette::ground), 4,
                          "top of the selected first entry"));
        QVERIFY(pixelNear(image, {0, bandY}, palette::ground, 0, "left of the band"));
        QVERIFY(pixelNear(image, {1, bandY}, band, 1, "band's left end"));
        if (scrolling) {
            // The tenth entry, on the band, is cut off 1 pixel above the list's bottom.
            QVERIFY(pixelNear(image, {300, 598}, band, 1, "band of the cut entry"));
            QVERIFY(pixelNear(image, {300, 599}, palette::ground, 0, "below the cut entry"));
        } else {
            QVERIFY(pixelNear(image, {998, bandY}, band, 1, "band's right end"));
            QVERIFY(pixelNear(image, {999, bandY}, palette::ground, 0, "right of the band"));
        }
    }
}

void StyleWindowTest::scrollBar() {
    {
        // Entries that fit: no scroll bar, the ground along the right edge.
        ShownWindow shown(3);
        QVERIFY(!shown.window->articleList().verticalScrollBar()->isVisible());
        QVERIFY(pixelNear(shown.grab(), {992, 450}, palette::ground, 0, "no scroll bar"));
    }
    ShownWindow shown(20);
    shown.window->articleList().setCurrentIndex(shown.window->articleList().model()->index(1, 0));
    shown.snapshot(shown.grab(), "window-scrolling.png");
    QScrollBar* bar = shown.window->articleList().verticalScrollBar();
    QVERIFY(bar->isVisible());
    const QRect r = shown.placeOf(bar);
    // 15 wide along the list's right edge, from the top of the list to its bottom.
    QCOMPARE(r, QRect(985, 100, 15, 500));
    QImage image = shown.grab();
    const int h = r.height();
    const auto at = [&](int x, int y) { return QPoint(r.left() + x, r.top() + y); };
    struct Probe {
        int x, y;
        QRgb colour;
        const char* place;
    };
    const Probe probes[] = {
        {0, h / 2, palette::ground, "bar has no background"},
        {14, h / 2, palette::ground, "bar has no background"},
        {1, 9, palette::scrollOutline, "up button outline"},
        {2, 9, palette::scrollInline, "up button inner outline"},
        {4, 4, palette::scrollTrack, "up button fill"},
        {7, 1, palette::ground, "up button's top margin"},
        {4, h - 6, palette::scrollTrack, "down button fill"},
        {7, h - 2, palette::ground, "down button's bottom margin"},
        {1, h - 60, palette::scrollOutline, "track outline"},
        {7, h - 60, palette::scrollTrack, "track fill"},
        {11, h - 60, palette::scrollTrack, "track fill beside the thumb's place"},
        {11, 60, palette::scrollOutline, "thumb outline, 2 from the track's right side"},
        {10, 60, palette::scrollInline, "thumb inner outline"},
        {6, 60, palette::scrollTrack, "thumb fill"},
    };
    for (const Probe& p : probes) {
        QVERIFY(pixelNear(image, at(p.x, p.y), p.colour, 3, p.place));
    }
    // Black arrows in the middle of the buttons.
    QVERIFY(brightness(image.pixel(at(7, 10))) < 0x20);
    QVERIFY(brightness(image.pixel(at(7, h - 10))) < 0x20);

    // The thumb lightens under the pointer.
    QTest::mouseMove(bar, QPoint(6, 60));
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), at(6, 60), palette::scrollHover, 3), 500);
    QTest::mouseMove(bar, QPoint(6, h - 6));
    QTRY_VERIFY_WITH_TIMEOUT(pixelIs(shown.grab(), at(4, h - 6), palette::scrollHover, 3), 500);
    QVERIFY(pixelNear(shown.grab(), at(6, 60), palette::scrollTrack, 3, "thumb after leaving"));
}

void StyleWindowTest::contextMenu() {
    ShownWindow shown(3);
    auto* field = shown.child<QLineEdit>("ClearingEdit1");
    QVERIFY(field != nullptr);
    field->setText(QStringLiteral("abc"));
    field->setFocus();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(100, 12),
                              field->mapToGlobal(QPoint(100, 12)));
    QApplication::sendEvent(field, &request);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = field->findChild<QMenu*>()) != nullptr && menu->isVisible());
    // The look came before the menu's window was made: that window has an alpha channel, so the
    // shadow's room beyond the panel can be see-through.
    QVERIFY(menu->findChild<style::MenuLook*>() != nullptr);
    QVERIFY(menu->windowHandle() != nullptr);
    QVERIFY(menu->windowHandle()->requestedFormat().alphaBufferSize() > 0);

    QAction* selectAll = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isEnabled()) {
            selectAll = action; // the last enabled one: Select All
        }
    }
    QVERIFY(selectAll != nullptr);
    menu->setActiveAction(selectAll);
    const QImage image = menu->grab().toImage();
    shown.snapshot(image, "menu.png");
    const QRect panel = style::MenuLook::panelRect(menu->rect());
    const int midY = panel.center().y();
    QVERIFY(pixelNear(image, {0, midY}, palette::menuOutline, 2, "panel outline"));
    QVERIFY(pixelNear(image, {panel.right(), midY}, palette::menuOutline, 2, "panel outline"));
    QVERIFY(pixelNear(image, {2, midY}, palette::menuPanel, 2, "panel fill"));
    // The shadow falls beyond the panel at the right and bottom only.
    const QRgb right = image.pixel(panel.right() + 2, midY);
    QVERIFY(qAlpha(right) > 0x10 && qAlpha(right) < 0xC0 && brightness(right) < 0x20);
    QVERIFY(qAlpha(image.pixel(panel.center().x(), panel.bottom() + 2)) > 0x10);
    QCOMPARE(qAlpha(image.pixel(menu->width() - 1, 0)), 0);

    // Every item 26 high, 3 inside the panel at the left and top, 11 at the right and bottom.
    const QRect item = menu->actionGeometry(selectAll);
    QCOMPARE(item.height(), 26);
    QCOMPARE(item.left(), 3);
    QCOMPARE(menu->actionGeometry(menu->actions().first()).top(), 3);
    QCOMPARE(panel.right() - item.right(), 11);
    QCOMPARE(panel.bottom() - item.bottom(), 11);
    QVERIFY(pixelNear(image, {item.left() + 1, item.center().y()}, palette::menuHighlightOutline, 2,
                      "highlight outline"));
    QVERIFY(pixelNear(image, {item.left() + 3, item.top() + 2}, palette::menuHighlight[0], 4,
                      "highlight fill"));
    // The caption in white after the check column; the shortcut in black at the right.
    int captionLeft = item.right(), brightest = 0, shortcutRight = 0;
    for (int x = item.left() + 2; x < item.right() - 1; ++x) {
        for (int y = item.top() + 2; y < item.bottom() - 1; ++y) {
            const int light = brightness(image.pixel(x, y));
            if (light > 0xC0) {
                captionLeft = qMin(captionLeft, x);
                brightest = qMax(brightest, light);
            }
            if (light < 0x20) {
                shortcutRight = qMax(shortcutRight, x);
            }
        }
    }
    QVERIFY(captionLeft >= item.left() + 1 + 25 + 8 - 1);
    QVERIFY(brightest > 0xF0);
    QVERIFY(shortcutRight > item.right() - 1 - 6 - 8 && shortcutRight <= item.right() - 6);
    menu->close();
}

// The tooltip of an entry found by its paper's text: the menus' dark panel and outline, the
// captions' light text in the entries' faces, the match on its mark; the same on every platform.
void StyleWindowTest::passageTooltip() {
    ShownWindow shown(3, true);
    auto* paperText = shown.child<QCheckBox>("CheckBox_PaperText");
    auto* field = shown.child<QLineEdit>("ClearingEdit1");
    QVERIFY(paperText != nullptr && field != nullptr);
    paperText->setChecked(true);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("passage"));
    QTest::keyClick(field, Qt::Key_Return);
    const app::ArticleListView& list = shown.window->articleList();
    QTRY_COMPARE(shown.window->articles().rowCount(), 1);
    QWidget* viewport = list.viewport();
    const QPoint at = list.visualRect(shown.window->articles().index(0)).center();
    QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::ToolTip && widget->isVisible()) {
            tip = widget;
        }
    }
    QVERIFY(tip != nullptr);
    // In the entries' faces.
    QCOMPARE(tip->font().families().mid(0, 2),
             QStringList({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans")}));
    const QImage image = tip->grab().toImage();
    shown.snapshot(image, "tooltip.png");
    QToolTip::hideText();
    QVERIFY(pixelNear(image, {0, image.height() / 2}, palette::menuOutline, 2, "tooltip outline"));
    QVERIFY(pixelNear(image, {2, 2}, palette::menuPanel, 2, "tooltip panel"));
    int marked = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            marked += pixelIs(image, {x, y}, palette::matchMark, 2) ? 1 : 0;
        }
    }
    QVERIFY(marked > 20);
    QVERIFY(std::abs(brightness(brightestIn(image, image.rect())) -
                     brightness(palette::checkCaption)) <= 8);
}

void StyleWindowTest::dialogsKeepThePlatformLook() {
    ShownWindow shown(3);
    const auto styledBySheet = [](const QWidget* widget) {
        return QByteArray(widget->style()->metaObject()->className()) == "QStyleSheetStyle";
    };
    // The window's own controls take the sheet; dialogs parented to the window take neither it
    // nor the window's grey.
    QVERIFY(styledBySheet(shown.child<QLineEdit>("ClearingEdit1")));
    QVERIFY(styledBySheet(&shown.window->articleList()));
    QMessageBox box(QMessageBox::Information, QStringLiteral("x"), QStringLiteral("y"),
                    QMessageBox::Ok, shown.window.get());
    QFileDialog dialog(shown.window.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (QWidget* popup : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&dialog)}) {
        popup->ensurePolished();
        QVERIFY(!styledBySheet(popup));
        for (const QWidget* inner : popup->findChildren<QWidget*>()) {
            QVERIFY2(!styledBySheet(inner), inner->metaObject()->className());
        }
        QVERIFY(popup->palette().color(QPalette::Window) != QColor::fromRgba(palette::ground));
    }
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    StyleWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StyleWindowTest.moc"
