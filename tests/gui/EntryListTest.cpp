// The article list as the user sees it: each entry drawn as its template lays it out from the
// entry's slots, the band behind every second entry, and the entry buttons.

#include "GuiTestSupport.h"
#include "MarkedText.h"

#include "app/Application.h"
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/EntryTemplate.h"
#include "catalogue/ArticleEntry.h"
#include "style/DarkStyle.h"
#include "style/Palette.h"

#include <QGlyphRun>
#include <QHelpEvent>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>

#include <memory>
#include <vector>

using app::ArticleListModel;
using catalogue::ArticleEntry;

namespace {

// Pixel colours are the evidence in these tests: the list is drawn with known colours, grabbed as
// an image and read back. The ground is an opaque grey with equal channels, and the three pictures
// are pure red, green and blue, so a pixel tells which picture covers it. The line colours are
// compared with what is drawn, so they have to agree with the loaded entry template.
constexpr QRgb kGround = 0xFF343434;
constexpr QRgb kEntryPicture = 0xFFFF0000;
constexpr QRgb kOpenPicture = 0xFF00FF00;
constexpr QRgb kSavePicture = 0xFF0000FF;
constexpr QRgb kLine1 = 0xFFF1BF00;
constexpr QRgb kLine2 = 0xFFAFAFAF;
constexpr QRgb kLine3 = 0xFF929292;

// Fills all the texts whatever parts says, so an entry with a part missing still carries the text
// of that part. The tests on such an entry therefore show that parts decides what the model hands
// out, and not whether a text is empty.
ArticleEntry entry(const char16_t* title, std::uint16_t parts, std::int32_t id) {
    ArticleEntry e;
    e.setText(catalogue::EntryText::Title, title);
    e.setText(catalogue::EntryText::AuthorsLine, u"نویسندگان: Ada");
    e.setText(catalogue::EntryText::DetailsLine, u" نوع ارائه : شفاهی  :تعداد صفحات7");
    e.setText(catalogue::EntryText::PaperKey, u"oral\\p" + std::u16string(title));
    e.setId(id);
    e.parts = parts;
    return e;
}

// Entries complete but for one, whose building stopped after its authors line.
std::vector<ArticleEntry> fixture() {
    using namespace catalogue;
    // Four entries are 4 x 52 = 208 pixels high and fit the 300 pixel list without scrolling. Row
    // 2 is the incomplete one; tests name entries by row, so the order here matters to them.
    return {
        entry(u"A", PartsComplete, 10),
        entry(u"B", PartsComplete, 20),
        entry(u"C", PartTitle | PartAuthors, 30),
        entry(u"D", PartsComplete, 40),
    };
}

// A list of the fixture with solid pictures, so each picture's place can be read off pixels.
struct ListFixture {
    // Declared before the view, so it is destroyed after it and the view never outlives the model
    // it shows.
    ArticleListModel model;
    std::unique_ptr<app::ArticleListView> view;
    // The entries whose open action ran, in the order of the calls; saved does the same for the
    // save action. A repeated call leaves a second item, which the tests would notice.
    std::vector<QModelIndex> opened;
    std::vector<QModelIndex> saved;

    explicit ListFixture(int width = 420) {
        // The order is entry picture, open picture, save picture. The entry picture is
        // deliberately not square, so that scaling into the square icon leaves columns empty that
        // a test can look at.
        model.setPictures({guitest::solidPicture(48, 57, kEntryPicture),
                           guitest::solidPicture(48, 48, kOpenPicture),
                           guitest::solidPicture(48, 48, kSavePicture)});
        // The actions capture this, so the fixture has to stay where it was built for as long as
        // the model may call them.
        model.setActions([this](const QModelIndex& i) { opened.push_back(i); },
                         [this](const QModelIndex& i) { saved.push_back(i); });
        model.setEntries(fixture());
        view = std::make_unique<app::ArticleListView>();
        // The view is passed as the delegate's parent and so owns it. The layout comes from the
        // template resource, and the pixel positions used throughout the tests depend on that
        // template.
        view->setArticleDelegate(new app::ArticleDelegate(
            app::EntryTemplate::fromFile(style::entryTemplateResource), view.get()));
        view->setModel(&model);
        view->setAlternatingRowColors(true);
        // Without a frame the viewport takes the full width of the widget, so an entry is as wide
        // as the width asked for, 420 by default.
        view->setFrameShape(QFrame::NoFrame);
        QPalette palette = view->palette();
        // Base is opaque, so empty places have exactly the colour kGround. AlternateBase is black
        // with alpha 0x20 and darkens the ground instead of replacing it.
        palette.setColor(QPalette::Base, QColor::fromRgba(kGround));
        palette.setColor(QPalette::AlternateBase, QColor::fromRgba(0x20000000));
        view->setPalette(palette);
        view->resize(width, 300);
        // Showing does not wait for the window. Tests that read pixels or send input first call
        // qWaitForWindowExposed, since the layout and the size may not be settled before that.
        view->show();
    }

    // In viewport coordinates, the same ones image() is grabbed in, so a point of this rectangle
    // can be used directly as a pixel position and as a mouse position.
    QRect rowRect(int row) const { return view->visualRect(model.index(row)); }
    QImage image() const { return view->viewport()->grab().toImage(); }
    // A point of an entry, from the entry's top left corner.
    QPoint at(int row, int x, int y) const { return rowRect(row).topLeft() + QPoint(x, y); }
    // A point of an entry, x counted from its right end.
    QPoint fromRight(int row, int x, int y) const {
        // QRect::right() is the last column inside the rectangle, so right() + 1 is the edge just
        // past it and x = 1 names the last column. With an entry from 0 to 419, x = 26 gives
        // column 394, near the middle of the icon.
        return QPoint(rowRect(row).right() + 1 - x, rowRect(row).top() + y);
    }
};

// An entry that shows only a title and an authors text.
ArticleEntry linesEntry(const QString& title, const QString& authors) {
    // PartsComplete makes the details line count as set though it has no text, so it stays blank.
    // With that part missing, the template's design text would be drawn there and count as ink.
    ArticleEntry e;
    e.setText(catalogue::EntryText::Title, title.toStdU16String());
    e.setText(catalogue::EntryText::AuthorsLine, authors.toStdU16String());
    e.parts = catalogue::PartsComplete;
    return e;
}

// Where the lines' text was drawn in an entry: the box of its ink between the key holder and
// the icon, and how high the ink reaches in the first and last few columns of that box (a
// "…" is a row of dots, letters stand higher).
struct Ink {
    QRect box;
    int leftHeight = 0;
    int rightHeight = 0;
};

// Ink is whatever differs from the ground by more than 40, which leaves out the faintest edge
// pixels of the glyphs. The entry has to lie on the plain ground, so callers use row 0, which has
// no band.
Ink inkOf(const QImage& image, const QRect& entry) {
    const auto inked = [&](int x, int y) { return !guitest::near(image.pixel(x, y), kGround, 40); };
    Ink ink;
    for (int y = entry.top(); y <= entry.bottom(); ++y) {
        // The scan is a little wider than the lines, so text that runs over is seen too. In a 420
        // pixel entry it covers columns 112 to 368, while the lines may use 118 to 367.
        for (int x = entry.left() + 112; x < entry.right() - 50; ++x) {
            if (inked(x, y)) {
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    }
    // Height of the ink in a range of columns, both ends included. top and bottom start crossed
    // over, so columns without ink leave bottom above top and give 0, while ink in rows 14 and 15
    // gives 2.
    const auto heightIn = [&](int from, int to) {
        int top = entry.bottom();
        int bottom = entry.top();
        for (int x = from; x <= to; ++x) {
            for (int y = entry.top(); y <= entry.bottom(); ++y) {
                if (inked(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return bottom >= top ? bottom - top + 1 : 0;
    };
    // Six columns are meant to stay within the ellipsis at a cut end, so that its low dots are
    // measured without the letter beside them.
    constexpr int edge = 6;
    ink.leftHeight = heightIn(ink.box.left(), ink.box.left() + edge - 1);
    ink.rightHeight = heightIn(ink.box.right() - edge + 1, ink.box.right());
    return ink;
}

} // namespace

// Lets an entry be a column of a data table and be fetched with QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(catalogue::ArticleEntry)

class EntryListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest finds these slots by name through the meta-object and runs them in the order declared.
    // A slot ending in _data is not a test: it fills the table for the slot of the same name
    // without the ending, which then runs once for each row.
    void slotsAreRolesNamedAsTheSlots();
    void unsetSlotsReadAsNothing();
    void picturesSitInTheirBoxes_data();
    void picturesSitInTheirBoxes();
    void linesAreFlushRightInTheirColours_data();
    void linesAreFlushRightInTheirColours();
    void longLinesAreCutAtTheirLogicalEnd_data();
    void longLinesAreCutAtTheirLogicalEnd();
    void controlCharactersAreDrawnAsSpaces_data();
    void controlCharactersAreDrawnAsSpaces();
    void linesTakeTheCompiledInFaces_data();
    void linesTakeTheCompiledInFaces();
    void linesDrawnAgainFollowTheirWidthFontAndText_data();
    void linesDrawnAgainFollowTheirWidthFontAndText();
    void everySecondEntryLiesOnTheBand();
    void buttonsActOnTheirEntryWithoutSelectingIt_data();
    void buttonsActOnTheirEntryWithoutSelectingIt();
    void doubleClickOnAnEntryReachesTheListAfterItIsSelected();
    void homeAndEndGoToTheFirstAndLastEntry();
    void buttonUnderThePointerGlows_data();
    void buttonUnderThePointerGlows();
    void buttonsShowAHandAndAPressedLook();
    void tooltipOnlyOnACutEntry_data();
    void tooltipOnlyOnACutEntry();
    void matchedRunsAreMarkedUnderTheirGlyphs_data();
    void matchedRunsAreMarkedUnderTheirGlyphs();
    void marksStopWhereALineIsCut_data();
    void marksStopWhereALineIsCut();
};

// The template refers to slots by these names, so a renamed role would leave its slot unfilled.
// The check is for containment: the model may have further roles, such as those for the matches.
void EntryListTest::slotsAreRolesNamedAsTheSlots() {
    ArticleListModel model;
    const QHash<int, QByteArray> names = model.roleNames();
    const QList<QByteArray> expected{"Text1st",      "Text2nd",     "Text3rd",      "Key1.Bitmap",
                                     "Key1.OnClick", "Key2.Bitmap", "Key2.OnClick", "TagString",
                                     "Tag",          "Bitmap"};
    for (const QByteArray& name : expected) {
        QVERIFY2(names.values().contains(name), name.constData());
    }
}

// Compares a complete entry with the one that stopped after its authors line. A missing part has
// to read as an invalid QVariant, not as an empty text, because the two are drawn differently: an
// empty text leaves the line blank, an unset one shows the design text.
void EntryListTest::unsetSlotsReadAsNothing() {
    ListFixture f;
    const QModelIndex complete = f.model.index(1);
    const QModelIndex failed = f.model.index(2);
    QCOMPARE(complete.data(ArticleListModel::TitleRole).toString(), QStringLiteral("B"));
    QCOMPARE(complete.data(ArticleListModel::PaperKeyRole).toString(), QStringLiteral("oral\\pB"));
    QCOMPARE(complete.data(ArticleListModel::IdRole).toInt(), 20);
    // Converts to true only if the stored action can be called, so this checks more than that the
    // role has a value.
    QVERIFY(complete.data(ArticleListModel::OpenActionRole).value<app::EntryAction>());
    for (int role : {int(ArticleListModel::DetailsRole), int(ArticleListModel::OpenPictureRole),
                     int(ArticleListModel::OpenActionRole), int(ArticleListModel::SavePictureRole),
                     int(ArticleListModel::SaveActionRole)}) {
        // The text of the details was filled in by entry(), yet the role must be invalid because
        // the part is missing. The message gives the role's name, as a number alone would say
        // little in a failed run.
        QVERIFY2(!failed.data(role).isValid(), f.model.roleNames().value(role).constData());
    }
    QCOMPARE(failed.data(ArticleListModel::AuthorsRole).toString(),
             QStringLiteral("نویسندگان: Ada"));
}

void EntryListTest::picturesSitInTheirBoxes_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("fromRight"); // x counted from the entry's right end
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("shown");
    // The 48 x 57 entry picture is scaled into the 48 x 48 icon at the right (margin 2), so it
    // is 48 high and about 40 wide, centred: the icon's outer columns stay empty.
    QTest::newRow("icon centre") << 0 << true << QPoint(26, 26) << kEntryPicture << true;
    // Row 2 is the first row of the icon's box, so this shows that the picture fills the full
    // height. Its width becomes 48 x 48 / 57, about 40, which leaves some 4 empty columns on
    // either side.
    QTest::newRow("icon top edge") << 0 << true << QPoint(26, 2) << kEntryPicture << true;
    QTest::newRow("icon left column empty")
        << 0 << true << QPoint(49, 26) << kEntryPicture << false;
    QTest::newRow("icon right column empty")
        << 0 << true << QPoint(3, 26) << kEntryPicture << false;
    // The 48 x 48 button pictures keep their size in their 50 x 50 boxes: save at x 2 and
    // open at x 55 of the key holder, which starts at 2.
    QTest::newRow("save top left") << 0 << false << QPoint(5, 3) << kSavePicture << true;
    // The save box covers x 4 to 53 and its picture 5 to 52, rows 3 to 50. The open box covers x
    // 57 to 106 and its picture 58 to 105. Testing opposite corners together with the column just
    // outside fixes both place and size.
    QTest::newRow("save bottom right") << 0 << false << QPoint(52, 50) << kSavePicture << true;
    QTest::newRow("save box margin") << 0 << false << QPoint(4, 26) << kSavePicture << false;
    QTest::newRow("open top left") << 0 << false << QPoint(58, 3) << kOpenPicture << true;
    QTest::newRow("open bottom right") << 0 << false << QPoint(105, 50) << kOpenPicture << true;
    QTest::newRow("open box margin") << 0 << false << QPoint(57, 26) << kOpenPicture << false;
    QTest::newRow("open after save") << 0 << false << QPoint(54, 26) << kSavePicture << false;
    // The entry whose building stopped early has its picture but buttons without pictures.
    QTest::newRow("failed entry icon") << 2 << true << QPoint(26, 26) << kEntryPicture << true;
    // x 28 and x 81 are the middles of the two boxes, 4 + 24 and 57 + 24, with y 26 in the middle
    // of the height. Later tests aim the mouse at the same points.
    QTest::newRow("failed entry save") << 2 << false << QPoint(28, 26) << kSavePicture << false;
    QTest::newRow("failed entry open") << 2 << false << QPoint(81, 26) << kOpenPicture << false;
}

void EntryListTest::picturesSitInTheirBoxes() {
    QFETCH(int, row);
    QFETCH(bool, fromRight);
    QFETCH(QPoint, point);
    QFETCH(QRgb, colour);
    QFETCH(bool, shown);
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QPoint p =
        fromRight ? f.fromRight(row, point.x(), point.y()) : f.at(row, point.x(), point.y());
    const QRgb pixel = f.image().pixel(p);
    // Comparing with shown lets one check serve both kinds of row: the colour must be there, or it
    // must not be.
    QVERIFY2(guitest::near(pixel, colour) == shown,
             qPrintable(QStringLiteral("pixel %1 at (%2, %3)")
                            .arg(QColor(pixel).name())
                            .arg(p.x())
                            .arg(p.y())));
}

void EntryListTest::linesAreFlushRightInTheirColours_data() {
    using namespace catalogue;
    QTest::addColumn<ArticleEntry>("entry"); // the lines it does not fill are set empty
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("top"); // the line's box within the entry
    // Each of the first three entries has a single text and is otherwise complete, so the ink
    // found belongs to the line under test.
    ArticleEntry title;
    title.setText(catalogue::EntryText::Title, u"Title");
    title.parts = PartsComplete;
    ArticleEntry authors;
    authors.setText(catalogue::EntryText::AuthorsLine, u"نویسندگان: Ada");
    authors.parts = PartsComplete;
    ArticleEntry details;
    details.setText(catalogue::EntryText::DetailsLine, u" نوع ارائه : پوستر  :تعداد صفحات12");
    details.parts = PartsComplete;
    // Title and authors count as set but are empty, so they stay blank. Only the details part is
    // missing, and its design text is then the one thing drawn between the buttons and the icon.
    ArticleEntry failed; // stopped before its details: the design text shows
    failed.parts = PartTitle | PartAuthors;
    // The lines are 16 high and follow each other without a gap: 2, 2 + 16 = 18 and 18 + 16 = 34.
    QTest::newRow("title") << title << kLine1 << 2;
    QTest::newRow("authors") << authors << kLine2 << 18;
    QTest::newRow("details") << details << kLine3 << 34;
    QTest::newRow("details never set") << failed << kLine3 << 34;
}

void EntryListTest::linesAreFlushRightInTheirColours() {
    QFETCH(ArticleEntry, entry);
    QFETCH(QRgb, colour);
    QFETCH(int, top);
    ListFixture f;
    f.model.setEntries({entry});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QImage image = f.image();
    const QRect rect = f.rowRect(0);
    // The lines run between the key holder (2 + 110 + margin 6) and the icon (48 + 3 + 2).
    const int lineLeft = rect.left() + 118;
    // For an entry 420 wide the lines span columns 118 to 367. Both bounds are worked out from the
    // entry's rectangle, so they follow the width of the list.
    const int lineRight = rect.right() + 1 - 53;
    QRect drawn;
    bool full = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left() + 112; x < rect.right() - 50; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // A tolerance of 2 is far stricter than in inkOf: even a faint edge pixel counts as
            // drawn, so text that strays past the line is caught.
            if (!guitest::near(pixel, kGround, 2)) {
                drawn |= QRect(x, y, 1, 1);
                // Edge pixels are blends of text and ground, so it is enough that one pixel comes
                // close to the pure colour.
                full = full || guitest::near(pixel, colour, 12);
            }
        }
    }
    QVERIFY2(full, "no pixel of the line's colour");
    // The text may end up to six columns short of the line, as the last glyph can have some empty
    // space at its side, but it may not go past it.
    QVERIFY2(drawn.right() <= lineRight && drawn.right() >= lineRight - 6,
             qPrintable(
                 QStringLiteral("text ends at %1, line at %2").arg(drawn.right()).arg(lineRight)));
    QVERIFY(drawn.left() >= lineLeft);
    // The middle of the ink has to fall within the 16 rows of the line, for the title rows 2 to
    // 17. This tells the lines apart without depending on how tall the glyphs are.
    const int middle = drawn.center().y() - rect.top();
    QVERIFY2(middle >= top && middle < top + 16, qPrintable(QString::number(middle)));
}

void EntryListTest::longLinesAreCutAtTheirLogicalEnd_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<bool>("cutAtTheRight"); // where the "…" stands
    // 33 characters repeated 15 times make 495, far more than fit into a line of 250 columns, so
    // the text is certain to be cut.
    const QString english = QStringLiteral("Learning Hierarchical Structures ").repeated(15);
    const QString persian =
        QStringLiteral("الگوریتم‌های یادگیری عمیق ").repeated(15);
    QTest::newRow("English title") << english << QString() << true;
    QTest::newRow("Persian title") << persian << QString() << false;
    QTest::newRow("mixed title, Persian first")
        << QStringLiteral("الگوریتم ") + english << QString() << false;
    QTest::newRow("mixed title, Latin first")
        << QStringLiteral("Learning ") + persian << QString() << true;
    // Digits, spaces and quotes have no strong direction. The first letter decides, here a Latin
    // one, so the line runs left to right and is cut at the right.
    QTest::newRow("title opening with digits and quotes, then Latin")
        << QStringLiteral("2024: \"") + english << QString() << true;
    // The names are Latin, but the fixed text before them is Persian and sets the direction of the
    // line. Its logical end is therefore at the left, and the dots stand there.
    QTest::newRow("authors line of Latin names")
        << QString()
        << QStringLiteral("نویسندگان: ") + QStringLiteral("Alice Liddell, ").repeated(30) << false;
}

void EntryListTest::longLinesAreCutAtTheirLogicalEnd() {
    QFETCH(QString, title);
    QFETCH(QString, authors);
    QFETCH(bool, cutAtTheRight);
    ListFixture f;
    f.model.setEntries({linesEntry(title, authors)});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QRect rect = f.rowRect(0);
    // One of the two texts is empty, so the box spans a single line and its height at the ends is
    // not mixed with that of another line.
    const Ink ink = inkOf(f.image(), rect);
    const int lineLeft = rect.left() + 118;
    const int lineRight = rect.right() + 1 - 53;
    const QString where =
        QStringLiteral("ink %1..%2, line %3..%4; heights at the left %5, right %6")
            .arg(ink.box.left())
            .arg(ink.box.right())
            .arg(lineLeft)
            .arg(lineRight)
            .arg(ink.leftHeight)
            .arg(ink.rightHeight);
    // Flush right, filling the line, and nothing beyond it.
    QVERIFY2(ink.box.right() <= lineRight && ink.box.right() >= lineRight - 6, qPrintable(where));
    // The left side gets 16 columns of slack against six at the right: a cut falls between
    // characters, so a flush right line can leave a gap up to about a character wide.
    QVERIFY2(ink.box.left() >= lineLeft && ink.box.left() <= lineLeft + 16, qPrintable(where));
    const int dots = cutAtTheRight ? ink.rightHeight : ink.leftHeight;
    const int letters = cutAtTheRight ? ink.leftHeight : ink.rightHeight;
    // A row of dots is at most three pixels high, letters at least five. Checking both ends shows
    // that the dots are at the expected side and missing from the other.
    QVERIFY2(dots > 0 && dots <= 3 && letters >= 5, qPrintable(where));
}

void EntryListTest::controlCharactersAreDrawnAsSpaces_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("drawnAs"); // the same texts with spaces, title then authors
    QTest::newRow("line break in a Persian title")
        << QStringLiteral("خط\nخط") << QString() << QStringLiteral("خط خط|");
    // Each control character becomes one space and none are merged: the carriage return and line
    // feed together give the two spaces before "Now".
    QTest::newRow("tab and carriage return in a Latin title")
        << QStringLiteral("Deep\tLearning\r\nNow") << QString()
        << QStringLiteral("Deep Learning  Now|");
    QTest::newRow("other controls and separators")
        << QStringLiteral("A\u0001B\u007FC\u0085D\u2028E\u2029F") << QString()
        << QStringLiteral("A B C D E F|");
    QTest::newRow("line break in the authors text")
        << QString() << QStringLiteral("نویسندگان: Ada\nGrace")
        << QStringLiteral("|نویسندگان: Ada Grace");
}

// Draws the entry with its control characters, then puts the text with real spaces into the same
// list and draws again. Both pictures come from the same row of the same view, so they can be
// compared pixel by pixel without a tolerance.
void EntryListTest::controlCharactersAreDrawnAsSpaces() {
    QFETCH(QString, title);
    QFETCH(QString, authors);
    QFETCH(QString, drawnAs);
    ListFixture f;
    f.model.setEntries({linesEntry(title, authors)});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QImage drawn = f.image().copy(f.rowRect(0));
    // The stored texts stay as they are.
    QCOMPARE(f.model.index(0).data(ArticleListModel::TitleRole).toString(), title);
    QCOMPARE(f.model.index(0).data(ArticleListModel::AuthorsRole).toString(), authors);
    // The first section is the title, everything after the bar the authors text. A bar at the end
    // therefore means no authors, one at the start no title.
    f.model.setEntries({linesEntry(drawnAs.section(u'|', 0, 0), drawnAs.section(u'|', 1))});
    QCOMPARE(drawn, f.image().copy(f.rowRect(0)));
}

void EntryListTest::linesTakeTheCompiledInFaces_data() {
    QTest::addColumn<QString>("baseFamily");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("face");
    // Under Wine the default face is a serif one: that must not reach a Latin title. (Spaces and
    // digits come from the Persian face, which has them.)
    for (const QString& base : {QStringLiteral("Noto Serif"), QApplication::font().family()}) {
        QTest::addRow("Latin title, default face %s", qPrintable(base))
            << base << QStringLiteral("Velmora") << QStringLiteral("Noto Sans");
        QTest::addRow("Persian title, default face %s", qPrintable(base))
            << base << QStringLiteral("یادگیری") << QStringLiteral("Noto Sans Arabic UI");
    }
}

void EntryListTest::linesTakeTheCompiledInFaces() {
    QFETCH(QString, baseFamily);
    QFETCH(QString, text);
    QFETCH(QString, face);
    // Lays the text out directly, without a list, in the font the delegate would use for a line.
    // The result of font fallback shows only in the glyph runs, as QFont itself just names the
    // families asked for.
    QTextLayout layout(text, app::ArticleDelegate::lineFont(QFont(baseFamily)));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Without this check a layout with no glyphs would pass, since the loop below would have
    // nothing to compare.
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun& run : runs) {
        QCOMPARE(run.rawFont().familyName(), face);
    }
}

void EntryListTest::linesDrawnAgainFollowTheirWidthFontAndText_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("bold"); // the list's font made bold
    QTest::addColumn<QString>("title");
    const QString title = QStringLiteral("یادگیری عمیق برای بازشناسی گفتار فارسی با Velmora");
    // The list starts 420 wide, in its normal weight and with this title. Each row changes one of
    // width, font and text, so a failure points to the one that was not followed.
    QTest::newRow("a wider list") << 620 << false << title;
    QTest::newRow("a narrower list, the title cut") << 300 << false << title;
    QTest::newRow("another font") << 420 << true << title;
    QTest::newRow("another title") << 420 << false << QStringLiteral("شبکه‌های عصبی");
}

void EntryListTest::linesDrawnAgainFollowTheirWidthFontAndText() {
    QFETCH(int, width);
    QFETCH(bool, bold);
    QFETCH(QString, title);
    const QString authors = QStringLiteral("نویسندگان: Ada");
    // Applied in the same way to both lists, so that their state is equal afterwards and they
    // differ only in whether they had been drawn before. The height stays at 300, as the whole
    // viewports are compared.
    const auto change = [&](ListFixture& f) {
        if (bold) {
            QFont font = f.view->font();
            font.setBold(true);
            f.view->setFont(font);
        }
        f.view->resize(width, 300);
        f.model.setEntries({linesEntry(title, authors)});
    };
    // A list that drew its lines before the change draws them as one that never drew any.
    ListFixture before;
    before.model.setEntries(
        {linesEntry(QStringLiteral("یادگیری عمیق برای بازشناسی گفتار فارسی با Velmora"), authors)});
    QVERIFY(QTest::qWaitForWindowExposed(before.view.get()));
    (void)before.image();
    change(before);
    // Built at the new width from the start and not grabbed until after the change, so it serves
    // as the reference for a list that lays its lines out for the first time.
    ListFixture fresh(width);
    change(fresh);
    QVERIFY(QTest::qWaitForWindowExposed(fresh.view.get()));
    QCOMPARE(before.image(), fresh.image());
}

void EntryListTest::everySecondEntryLiesOnTheBand() {
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QImage image = f.image();
    // #20000000 over the ground.
    const int banded = qRound(0x34 * (1.0 - 0x20 / 255.0));
    for (int row = 0; row < f.model.rowCount(); ++row) {
        QCOMPARE(f.rowRect(row).height(), 52);
        // Between the key holder and the lines nothing else is drawn.
        const QRgb pixel = image.pixel(f.at(row, 115, 26));
        // Rows 1 and 3 lie on the band. Black with alpha 32 over grey 52 gives 52 x (1 - 32 / 255)
        // = 45.5, rounded to 45.
        const int expected = row % 2 == 1 ? banded : 0x34;
        // One step of difference is allowed for the rounding of the blend. Looking at red alone is
        // enough, as the ground and the band are both greys.
        QVERIFY2(std::abs(qRed(pixel) - expected) <= 1,
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(QColor(pixel).name())));
    }
}

void EntryListTest::buttonsActOnTheirEntryWithoutSelectingIt_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("opened"); // row opened, -1 for none
    QTest::addColumn<int>("saved");
    // The points are the middles of the open and save boxes. Different rows are used so that an
    // action called with the wrong entry's index shows up.
    QTest::newRow("open button") << 1 << QPoint(81, 26) << false << 1 << -1;
    QTest::newRow("save button") << 3 << QPoint(28, 26) << false << -1 << 3;
    QTest::newRow("open button, double click: opens once")
        << 0 << QPoint(81, 26) << true << 0 << -1;
    // The model gives this entry no actions, so nothing may run. The click is still the button's,
    // though, and must not select the entry either.
    QTest::newRow("button of the failed entry: no action")
        << 2 << QPoint(81, 26) << false << -1 << -1;
}

void EntryListTest::buttonsActOnTheirEntryWithoutSelectingIt() {
    QFETCH(int, row);
    QFETCH(QPoint, point);
    QFETCH(bool, doubleClick);
    QFETCH(int, opened);
    QFETCH(int, saved);
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    // Set up before the click, since a spy records only what is emitted after it was created.
    QSignalSpy listDoubleClicks(f.view.get(), &app::ArticleListView::listDoubleClicked);
    const QPoint p = f.at(row, point.x(), point.y());
    if (doubleClick) {
        guitest::doubleClickAt(f.view->viewport(), p);
    } else {
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, p);
    }
    const auto rows = [](const std::vector<QModelIndex>& indexes) {
        QList<int> r;
        for (const QModelIndex& i : indexes) {
            r << i.row();
        }
        return r;
    };
    // Comparing whole lists also catches a second call: a double click that opened the entry twice
    // would give {0, 0} instead of {0}.
    QCOMPARE(rows(f.opened), opened < 0 ? QList<int>() : QList<int>{opened});
    QCOMPARE(rows(f.saved), saved < 0 ? QList<int>() : QList<int>{saved});
    // The view would normally select the row that was pressed, so an empty selection shows that
    // the button kept the press from it. The same goes for the double click, which the list must
    // not report.
    QVERIFY(f.view->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(listDoubleClicks.count(), 0);
}

void EntryListTest::doubleClickOnAnEntryReachesTheListAfterItIsSelected() {
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QList<int> selectedAtDoubleClick;
    // The selection is read while the signal is being delivered, not afterwards. A receiver that
    // acts on the selected entry relies on this order, and a check after the click could not tell
    // the two apart.
    QObject::connect(f.view.get(), &app::ArticleListView::listDoubleClicked, [&] {
        for (const QModelIndex& i : f.view->selectionModel()->selectedIndexes()) {
            selectedAtDoubleClick << i.row();
        }
    });
    // 100 from the right end is column 320, over the lines and clear of both the icon and the
    // buttons. A signal sent twice would leave {3, 3} and fail the comparison.
    guitest::doubleClickAt(f.view->viewport(), f.fromRight(3, 100, 10));
    QCOMPARE(selectedAtDoubleClick, QList<int>{3});
    QVERIFY(f.opened.empty() && f.saved.empty());
}

void EntryListTest::homeAndEndGoToTheFirstAndLastEntry() {
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    // Starts at row 1, so that both keys have to move the current entry. After End the selection
    // is checked as well, as it has to go along with the current entry.
    f.view->setCurrentIndex(f.model.index(1));
    QTest::keyClick(f.view.get(), Qt::Key_End);
    QCOMPARE(f.view->currentIndex().row(), 3);
    QCOMPARE(f.view->selectionModel()->selectedIndexes(), QModelIndexList{f.model.index(3)});
    QTest::keyClick(f.view.get(), Qt::Key_Home);
    QCOMPARE(f.view->currentIndex().row(), 0);
}

void EntryListTest::buttonUnderThePointerGlows_data() {
    QTest::addColumn<QPoint>("pointer"); // in entry 0; null: the pointer left the list
    QTest::addColumn<bool>("openGlows");
    QTest::addColumn<bool>("saveGlows");
    QTest::newRow("over the open button") << QPoint(81, 26) << true << false;
    QTest::newRow("over the save button") << QPoint(28, 26) << false << true;
    QTest::newRow("over the title") << QPoint(300, 10) << false << false;
    // QPoint() is (0, 0) and counts as null, so it can stand for leaving the list. A real point at
    // the entry's corner could not be tested this way.
    QTest::newRow("left the list") << QPoint() << false << false;
}

void EntryListTest::buttonUnderThePointerGlows() {
    QFETCH(QPoint, pointer);
    QFETCH(bool, openGlows);
    QFETCH(bool, saveGlows);
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QWidget* viewport = f.view->viewport();
    // Sends the event straight to the viewport, so the result does not depend on where the real
    // pointer is.
    const auto moveTo = [viewport](const QPoint& p) {
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         {});
        QApplication::sendEvent(viewport, &move);
    };
    moveTo(f.at(0, 81, 26)); // a glow to begin with, which the next move must take away
    if (pointer.isNull()) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
    } else {
        moveTo(f.at(0, pointer.x(), pointer.y()));
    }
    // Just above each picture, inside its 50 x 50 box: gold when it glows, else the ground.
    const QImage image = f.image();
    const auto glows = [&](int x) {
        // Row 2 belongs to the box, while the picture starts at row 3, so here the glow is not
        // covered by the picture.
        const QRgb pixel = image.pixel(f.at(0, x, 2));
        // Gold has clearly more red and green than blue. The ground has equal channels, 52 each,
        // and 52 > 52 + 40 fails, so it can't pass for a glow.
        return qRed(pixel) > qBlue(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 20;
    };
    QCOMPARE(glows(81), openGlows);
    QCOMPARE(glows(28), saveGlows);
    // Other entries' buttons never glow.
    const QRgb below = image.pixel(f.at(1, 81, 2));
    // Row 1 lies on the band, about 45 instead of 52, so the tolerance is wide enough to take that
    // in. The comparison counts in the case where the open button of entry 0 glows.
    QVERIFY(guitest::near(below, kGround, 24) || !openGlows);
}

void EntryListTest::buttonsShowAHandAndAPressedLook() {
    ListFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QWidget* viewport = f.view->viewport();
    // Qt tells the button that caused an event from the buttons held during it. A move has no
    // causing button even while one is held, and a release no longer lists the released one, which
    // is why the last call passes NoButton.
    const auto send = [viewport](QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, viewport->mapToGlobal(p),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
        QApplication::sendEvent(viewport, &event);
    };
    const QPoint open = f.at(0, 81, 26);
    const QPoint title = f.at(0, 250, 10);
    // A corner of the open button's picture: its colour unless the button is pushed in.
    const auto upright = [&] {
        // The picture's corner is at (58, 3), so this point is one pixel inside it. A picture
        // drawn shifted or smaller while pressed uncovers it, whereas the middle would look the
        // same in both states.
        return guitest::near(f.image().pixel(f.at(0, 59, 4)), kOpenPicture);
    };
    // Begins away from the buttons to see the plain arrow first, so the hand that follows is known
    // to come from the move.
    send(QEvent::MouseMove, title, Qt::NoButton);
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    send(QEvent::MouseMove, open, Qt::NoButton);
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(upright());
    send(QEvent::MouseButtonPress, open, Qt::LeftButton);
    QVERIFY(!upright());
    // Held but moved off, the button comes up; back over it, it goes down again.
    send(QEvent::MouseMove, title, Qt::LeftButton);
    QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(upright());
    send(QEvent::MouseMove, open, Qt::LeftButton);
    QVERIFY(!upright());
    send(QEvent::MouseButtonRelease, open, Qt::NoButton);
    QVERIFY(upright());
    // Leaving the button and coming back before the release still makes it a single click, so the
    // action runs once.
    QCOMPARE(f.opened.size(), std::size_t{1});
}

void EntryListTest::tooltipOnlyOnACutEntry_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("authors");
    QTest::addColumn<bool>("shown");
    const QString longText = QStringLiteral("بررسی روشهای نو در پردازش زبان طبیعی ").repeated(4);
    const QString shortText = QStringLiteral("کوتاه");
    // The tooltip depends on the entry as a whole: one cut line is enough, and it need not be the
    // line under the pointer, which rests on the title in all these rows.
    QTest::newRow("both whole") << shortText << shortText << false;
    QTest::newRow("title cut") << longText << shortText << true;
    QTest::newRow("authors cut") << shortText << longText << true;
    QTest::newRow("a Latin title cut")
        << QStringLiteral("Results ").repeated(20) << shortText << true;
    QTest::newRow("a line break, drawn as a space, not cut")
        << QStringLiteral("A\nB") << shortText << false;
}

void EntryListTest::tooltipOnlyOnACutEntry() {
    QFETCH(QString, title);
    QFETCH(QString, authors);
    QFETCH(bool, shown);
    ListFixture f;
    f.model.setEntries({linesEntry(title, authors), linesEntry(QStringLiteral("B"), {})});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QWidget* viewport = f.view->viewport();
    const QPoint at = f.at(0, 250, 10);
    // Asks for the tooltip directly instead of letting the pointer rest, so no delay has to be
    // waited for.
    QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    // The tooltip gives both texts in full, whichever was cut, with the title on the first line
    // and the authors on the second. A line break inside the title becomes a space, as otherwise
    // it would look like the start of the authors.
    const QString expected = shown ? title.replace(u'\n', u' ') + u'\n' + authors : QString();
    QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), expected);
    // Tooltips are shared by the whole application, so this one is dismissed before the next row
    // asks about its own.
    QToolTip::hideText();
}

void EntryListTest::matchedRunsAreMarkedUnderTheirGlyphs_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("authors"); // the field, after the line's fixed text
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("inTitles");
    QTest::addColumn<bool>("inAuthors");
    QTest::addColumn<QString>("markedTitle"); // the lines as drawn, their marks between ⟦ ⟧
    QTest::addColumn<QString>("markedAuthors");
    // Takes narrow strings to keep the table readable and converts them from UTF-8. The fixed
    // Persian text is put before the marked authors here, so a run in that field is counted from
    // the start of the whole line.
    const auto row = [](const char* name, const char* title, const char* authors,
                        const char* search, bool inTitles, bool inAuthors, const char* markedTitle,
                        const char* markedAuthors) {
        QTest::newRow(name) << QString::fromUtf8(title) << QString::fromUtf8(authors)
                            << QString::fromUtf8(search) << inTitles << inAuthors
                            << QString::fromUtf8(markedTitle)
                            << QStringLiteral("نویسندگان: ") + QString::fromUtf8(markedAuthors);
    };
    row("English title", "Deep Neural Networks", "Ada", "neural", true, false,
        "Deep ⟦Neural⟧ Networks", "Ada");
    // The search ends in the Arabic yeh and the title has the Persian one. They have to match, and
    // the mark has to lie on the title's own letters.
    row("Persian title, a folded letter", "شبکه عصبی عمیق", "آدا", "عصبي", true, false,
        "شبکه ⟦عصبی⟧ عمیق", "آدا");
    row("Persian title, two runs", "یادگیری ماشین و یادگیری عمیق", "آدا", "یادگیری", true, false,
        "⟦یادگیری⟧ ماشین و ⟦یادگیری⟧ عمیق", "آدا");
    // The title contains the same word but is not searched, so it must stay unmarked.
    row("the authors after their fixed text", "سارا و علی", "علی رضایی، سارا کریمی", "سارا", false,
        true, "سارا و علی", "علی رضایی، ⟦سارا⟧ کریمی");
    row("both fields", "Alpha net", "Alpha Team", "alpha", true, true, "⟦Alpha⟧ net",
        "⟦Alpha⟧ Team");
    // The wildcard covers the carriage return and line feed. The run is 4 + 2 + 8 = 14 characters
    // long and includes the two spaces that are drawn in their place.
    row("a wildcard across a line's end", "Deep\r\nLearning today", "Ada", "deep%learning", true,
        false, "⟦Deep  Learning⟧ today", "Ada");
}

void EntryListTest::matchedRunsAreMarkedUnderTheirGlyphs() {
    QFETCH(QString, title);
    QFETCH(QString, authors);
    QFETCH(QString, search);
    QFETCH(bool, inTitles);
    QFETCH(bool, inAuthors);
    QFETCH(QString, markedTitle);
    QFETCH(QString, markedAuthors);
    ListFixture f;
    f.model.setEntries({linesEntry(title, QStringLiteral("نویسندگان: ") + authors)});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    // Taken before the search is set, as the reference for how the same entry looks without marks.
    const QImage plain = f.image();
    f.model.setSearch(search, catalogue::SearchFields{inTitles, inAuthors});
    const QImage image = f.image();
    const QRect rect = f.rowRect(0);
    const QModelIndex index = f.model.index(0);
    // The runs count characters of the stored title. Each control character is replaced by one
    // space, so the positions still fit after the replacement and the text can be compared with
    // what is drawn.
    QCOMPARE(guitest::markedText(
                 title, index.data(ArticleListModel::TitleMatchRole).value<app::MatchRuns>())
                 .replace(u'\r', u' ')
                 .replace(u'\n', u' '),
             markedTitle);
    QCOMPARE(
        guitest::markedText(index.data(ArticleListModel::AuthorsRole).toString(),
                            index.data(ArticleListModel::AuthorsMatchRole).value<app::MatchRuns>()),
        markedAuthors);

    // Where each run's glyphs stand: the lines are flush right, each laid out in its own
    // direction, a Latin end of a Persian line as one block at its left; every run here lies
    // between spaces, where a word is shaped as it is alone.
    const QFontMetricsF metrics(app::ArticleDelegate::lineFont(f.view->font()));
    const qreal lineRight = rect.right() + 1 - 53;
    QList<QRect> expected;
    // Turns a line with its marks into the rectangles the marks should fill, using only font
    // metrics and the known right end of the line. It doesn't ask the delegate, so it is an
    // independent check.
    const auto addRuns = [&](const QString& marked, int top) {
        const guitest::MarkedLine line = guitest::unmarked(marked);
        const auto advance = [&](qsizetype from, qsizetype to) {
            return metrics.horizontalAdvance(line.text.mid(from, to - from));
        };
        // Index of the first Latin letter, or the length of the text if there is none. In that
        // case begin is always smaller and the run is placed as Persian text.
        const qsizetype latin = std::find_if(line.text.cbegin(), line.text.cend(),
                                             [](QChar c) { return c.direction() == QChar::DirL; }) -
                                line.text.cbegin();
        // The lines are flush right, so the left end follows from the width of the whole text.
        const qreal lineLeft = lineRight - advance(0, line.text.size());
        for (const search::MatchRun& run : line.runs) {
            const auto begin = qsizetype(run.begin);
            const auto end = qsizetype(run.begin + run.length);
            qreal left = lineLeft + advance(0, begin);
            if (line.text.isRightToLeft()) {
                // In a Persian line positions count from the right: a run from 5 to 9 has its left
                // edge nine characters' width from the line's right end. The Latin end reads left
                // to right and starts at the line's left, so the first Latin word has an advance
                // of 0 and sits exactly there.
                left =
                    begin >= latin ? lineLeft + advance(latin, begin) : lineRight - advance(0, end);
            }
            expected << QRect(qRound(left), rect.top() + top, qRound(advance(begin, end)), 16);
        }
    };
    addRuns(markedTitle, 2);
    addRuns(markedAuthors, 18);
    QVERIFY(!expected.isEmpty());
    const QColor mark = QColor::fromRgba(style::palette::matchMark);
    for (const QRect& run : expected) {
        // The mark behind every column of the run, and the line's colour still in the glyphs.
        const QRgb lineColour = run.top() - rect.top() < 18 ? kLine1 : kLine2;
        // Counts the pixels of the pure line colour, once with the mark and once without. If the
        // mark were painted over the text, the first count would drop towards zero; with 40 such
        // pixels before, at least 30 have to remain.
        int glyphs = 0;
        int plainGlyphs = 0;
        // Leaves out two columns at either end, as the computed edges are rounded and may be
        // slightly off from those drawn.
        for (int x = run.left() + 2; x <= run.right() - 2; ++x) {
            bool marked = false;
            for (int y = run.top(); y <= run.bottom(); ++y) {
                marked = marked || guitest::near(image.pixel(x, y), mark.rgb(), 4);
                glyphs += guitest::near(image.pixel(x, y), lineColour, 12) ? 1 : 0;
                plainGlyphs += guitest::near(plain.pixel(x, y), lineColour, 12) ? 1 : 0;
            }
            QVERIFY2(marked, qPrintable(QStringLiteral("column %1 of the run %2..%3 unmarked")
                                            .arg(x)
                                            .arg(run.left())
                                            .arg(run.right())));
        }
        // Edge pixels blend with the mark rather than the ground, the more so the smaller the
        // face draws (Wine's has fewer glyph pixels); a mark drawn over the glyphs leaves none.
        QVERIFY2(plainGlyphs > 0 && glyphs * 4 >= plainGlyphs * 3,
                 qPrintable(QStringLiteral("%1 of %2 glyph pixels").arg(glyphs).arg(plainGlyphs)));
    }
    // Nothing else of the entry changes.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const bool inRun = std::any_of(expected.cbegin(), expected.cend(), [&](const QRect& r) {
                // Two columns to each side of a run are exempt for the same rounding. Elsewhere
                // the comparison is exact, so it also covers buttons, icon and the other lines.
                return r.adjusted(-2, 0, 2, 0).contains(x, y);
            });
            QVERIFY2(inRun || image.pixel(x, y) == plain.pixel(x, y),
                     qPrintable(QStringLiteral("changed at (%1, %2)").arg(x).arg(y)));
        }
    }
}

void EntryListTest::marksStopWhereALineIsCut_data() {
    QTest::addColumn<QString>("first"); // the title: first, many middles, last
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::newRow("English, cut at the right")
        << QStringLiteral("Alpha") << QStringLiteral("Beta") << QStringLiteral("Omega");
    QTest::newRow("Persian, cut at the left")
        << QStringLiteral("آغاز") << QStringLiteral("میان") << QStringLiteral("پایان");
}

void EntryListTest::marksStopWhereALineIsCut() {
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    // The English title is 6 + 40 x 5 + 5 = 211 characters long, with its last word at 206. That
    // is well past what fits, while the first word and the beginning of the middle ones are drawn.
    const QString title = first + u' ' + (middle + u' ').repeated(40) + last;
    const bool rightToLeft = title.isRightToLeft();
    ListFixture f;
    f.model.setEntries({linesEntry(title, {})});
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QRect rect = f.rowRect(0);
    const QColor mark = QColor::fromRgba(style::palette::matchMark);
    // The columns that show the mark within the title's rows, as a rectangle one pixel high, so
    // that its left and right ends can be read off. Without a mark the rectangle stays null.
    const auto markedColumns = [&](const QImage& image) {
        QRect columns;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            for (int y = rect.top(); y < rect.top() + 18; ++y) {
                if (guitest::near(image.pixel(x, y), mark.rgb(), 4)) {
                    columns |= QRect(x, rect.top(), 1, 1);
                }
            }
        }
        return columns;
    };
    // The last word lies beyond the ellipsis: found, but not drawn.
    f.model.setSearch(last, catalogue::SearchFields{true, false});
    // The model finds matches in the full text, whatever the view has room for: the run is {206,
    // 5} in the English row. Stopping at the cut is left to the drawing.
    QCOMPARE(f.model.index(0).data(ArticleListModel::TitleMatchRole).value<app::MatchRuns>(),
             (app::MatchRuns{{std::size_t(title.size() - last.size()), std::size_t(last.size())}}));
    QVERIFY(markedColumns(f.image()).isNull());
    // A run from the first middle word to the end is cut where the ellipsis starts.
    f.model.setSearch(middle + u'%' + last, catalogue::SearchFields{true, false});
    const QImage image = f.image();
    const Ink ink = inkOf(image, rect);
    const QRect marked = markedColumns(image);
    const QFontMetricsF metrics(app::ArticleDelegate::lineFont(f.view->font()));
    const int firstWord = qRound(metrics.horizontalAdvance(first + u' '));
    // A Persian line starts at the line's right end, a Latin one where its ink starts.
    const int lineRight = rect.right() + 1 - 53;
    // The first word and its space are not part of the run, so the mark starts their width in from
    // where the line begins: from the right end in Persian, from the left in English.
    const int runStart = rightToLeft ? lineRight - firstWord : ink.box.left() + firstWord;
    // right() + 1 is the edge past the last marked column, which is what a start measured from the
    // right has to be compared with. Two pixels are allowed for rounding.
    QVERIFY2(std::abs((rightToLeft ? marked.right() + 1 : marked.left()) - runStart) <= 2,
             qPrintable(QStringLiteral("marked from %1, the run from %2")
                            .arg(rightToLeft ? marked.right() + 1 : marked.left())
                            .arg(runStart)));
    // Beyond the mark only the ellipsis' dots: no letter of the run left unmarked, and the dots
    // on the ground.
    const int endFrom = rightToLeft ? ink.box.left() : marked.right() + 1;
    const int endTo = rightToLeft ? marked.left() - 1 : ink.box.right();
    int top = rect.bottom();
    int bottom = rect.top();
    for (int x = endFrom; x <= endTo; ++x) {
        for (int y = rect.top(); y < rect.top() + 18; ++y) {
            if (!guitest::near(image.pixel(x, y), kGround, 40)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // The first condition demands that there is ink beyond the mark at all, so a mark that also
    // covered the dots would fail. The second limits it to three rows in height, which a letter
    // left unmarked would exceed.
    QVERIFY2(bottom >= top && bottom - top < 3,
             qPrintable(QStringLiteral("ink %1 high in columns %2..%3 beyond the mark")
                            .arg(bottom - top + 1)
                            .arg(endFrom)
                            .arg(endTo)));
}

// The application object has to exist before the test creates widgets or asks for fonts, so it is
// built first. qExec returns 0 when all tests pass, and that becomes the exit code.
int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    EntryListTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EntryListTest.moc"
