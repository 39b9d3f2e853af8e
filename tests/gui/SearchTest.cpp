// The search from the window: when the search field reports a change, what one search lists,
// the field check boxes with their at-least-one rule, and errors during a search. Every list
// the window shows is recorded, so each test sees how many searches ran and what each found.

#include "GuiTestSupport.h"
#include "MarkedText.h"

#include "ProgramFolder.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/FieldCheckBox.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/SearchField.h"
#include "style/ClearButton.h"
#include "style/Palette.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

using app::ArticleListModel;

namespace {

// Storage order differs from id order, so a search result (storage order) and the start-up
// listing (id order) tell themselves apart.
std::vector<testsupport::ArticleRowSpec> articles() {
    return {
        {std::int64_t{3}, u"Alpha net", u"Sara", std::int64_t{30}, true, u"a"},
        {std::int64_t{1}, u"Beta", u"Alpha Team", std::int64_t{10}, false, u"b"},
        {std::int64_t{4}, u"Alpha two", u"Alpha", std::int64_t{40}, true, u"c"},
        {std::int64_t{2}, u"The Alpha", u"Noor", std::int64_t{20}, false, u"d"},
        {std::int64_t{5}, std::monostate{}, u"Beta", std::int64_t{50}, true, u"e"},
    };
}

const QString kStartupListing = QStringLiteral("1 2 3 4 5");
// What "Alpha" finds in the titles, in the authors, in either; and what "" finds in the titles.
const QString kAlphaTitles = QStringLiteral("3 4 2");
const QString kAlphaAuthors = QStringLiteral("1 4");
const QString kAlphaEither = QStringLiteral("3 1 4 2");
const QString kAnyTitle = QStringLiteral("3 1 4 2");
const QString kNothing = QStringLiteral("-");

QString tagsOf(const ArticleListModel& model) {
    return guitest::listedIds(model);
}

// The window over the articles above, shown and active, the focus in the search field.
struct Window {
    testsupport::ProgramFolder folder;
    guitest::AnsweredBoxes boxes;
    std::unique_ptr<app::MainWindow> form;
    app::SearchField* field = nullptr;
    app::FieldCheckBox* title = nullptr;
    app::FieldCheckBox* authors = nullptr;
    app::FieldCheckBox* tags = nullptr;
    app::ArticleListView* list = nullptr;
    // Every list shown since the window was built, in order.
    QStringList shown;

    Window() {
        folder.writeArticles(articles());
        form = std::make_unique<app::MainWindow>(QString::fromStdString(folder.path()));
        field = form->findChild<app::SearchField*>(QStringLiteral("ClearingEdit1"));
        title = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_Title"));
        authors = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_Authors"));
        tags = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_Tags"));
        list = &form->articleList();
        QObject::connect(&form->articles(), &QAbstractItemModel::modelReset, form.get(),
                         [this] { shown << tagsOf(form->articles()); });
        form->show();
        QApplication::setActiveWindow(form.get());
        field->setFocus(Qt::OtherFocusReason);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ready() const {
        return field != nullptr && title != nullptr && authors != nullptr && tags != nullptr &&
               QTest::qWaitForWindowActive(form.get()) && field->hasFocus();
    }

    // The result of each search so far. A search empties the list and then fills it, so the
    // lists shown come in pairs; a fill without the emptying before it shows as "unemptied".
    QStringList searches() const {
        QStringList found;
        for (qsizetype i = 0; i < shown.size(); i += 2) {
            if (shown[i] != kNothing || i + 1 == shown.size()) {
                found << QStringLiteral("unemptied ") + shown[i];
                --i;
            } else {
                found << shown[i + 1];
            }
        }
        return found;
    }

    // The number of papers in the search bar, and whether the list says that nothing matched.
    QString count() const {
        const auto* label = form->findChild<QLabel*>(QStringLiteral("Label_PaperCount"));
        return label != nullptr && label->isVisible() ? label->text() : QStringLiteral("none");
    }
    bool saysNothingMatched() const {
        const auto* line = form->findChild<QLabel*>(QStringLiteral("Label_NoMatch"));
        return line != nullptr && line->isVisible() && !line->text().isEmpty() &&
               form->articleList().geometry().top() >= line->geometry().bottom();
    }

    const catalogue::ArticleEntry& entry(int row) const {
        return form->articles().entries().at(static_cast<std::size_t>(row));
    }
};

using Steps = std::function<void(Window&)>;
using guitest::click;
using guitest::press;

void type(Window& w, const QString& text) {
    QTest::keyClicks(w.field, text);
}
void clickClearButton(Window& w) {
    click(w.field->clearButton());
}
void clickListRow(Window& w, int row) {
    const QRect entry = w.list->visualRect(w.form->articles().index(row));
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, entry.center());
}
// "Alpha" typed and searched for in the titles.
void searchAlpha(Window& w) {
    type(w, QStringLiteral("Alpha"));
    press(w.field, Qt::Key_Return);
}

} // namespace

Q_DECLARE_METATYPE(Steps)

class SearchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void creatingTheWindowRunsNoSearch();
    void searchesRunWhenTheFieldReportsAChange_data();
    void searchesRunWhenTheFieldReportsAChange();
    void aPastedLineBreakIsASpace();
    void leavingForAWhileReportsNothing_data();
    void leavingForAWhileReportsNothing();
    void aSearchListsSearchResultsAndSelectsNothing();
    void aPressInTheListSearchesBeforeItSelects();
    void theLastBoxUncheckedChecksTheTitleBoxAgain_data();
    void theLastBoxUncheckedChecksTheTitleBoxAgain();
    void theTagsBoxCountsOnlyForTheRule();
    void theCountSaysWhatIsListed_data();
    void theCountSaysWhatIsListed();
    void anErrorDuringASearchLeavesTheWindowUsable_data();
    void anErrorDuringASearchLeavesTheWindowUsable();
    void keyboardFocusSelectsTheEntryItMarks_data();
    void keyboardFocusSelectsTheEntryItMarks();
    void aSearchMarksWhatItMatchedInTheFieldsItSearched_data();
    void aSearchMarksWhatItMatchedInTheFieldsItSearched();
};

void SearchTest::creatingTheWindowRunsNoSearch() {
    Window w;
    QVERIFY(w.ready());
    QCOMPARE(tagsOf(w.form->articles()), kStartupListing);
    QVERIFY(w.title->isChecked());
    QVERIFY(!w.authors->isChecked());
    QVERIFY(!w.tags->isChecked() && !w.tags->isVisible());
    QVERIFY(w.field->text().isEmpty());
    QVERIFY(w.shown.isEmpty());
    QVERIFY(w.boxes->plain.isEmpty());
}

void SearchTest::searchesRunWhenTheFieldReportsAChange_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("searches");
    QTest::addColumn<bool>("focusInField");

    const auto row = [](const char* name, Steps steps, QStringList searches, bool focus) {
        QTest::newRow(name) << std::move(steps) << std::move(searches) << focus;
    };
    row(
        "typing alone", [](Window& w) { type(w, QStringLiteral("Alpha")); }, {}, true);
    row(
        "cutting and pasting",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            press(w.field, Qt::Key_A, Qt::ControlModifier);
            press(w.field, Qt::Key_X, Qt::ControlModifier);
            press(w.field, Qt::Key_V, Qt::ControlModifier);
            press(w.field, Qt::Key_V, Qt::ControlModifier);
        },
        {}, true);
    row(
        "return without an edit", [](Window& w) { press(w.field, Qt::Key_Return); }, {}, true);
    row("return after an edit", searchAlpha, {kAlphaTitles}, true);
    row(
        "enter on the keypad",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            press(w.field, Qt::Key_Enter, Qt::KeypadModifier);
        },
        {kAlphaTitles}, true);
    row(
        "return twice after one edit",
        [](Window& w) {
            searchAlpha(w);
            press(w.field, Qt::Key_Return);
        },
        {kAlphaTitles}, true);
    row(
        "a character typed and deleted again",
        [](Window& w) {
            searchAlpha(w);
            type(w, QStringLiteral("x"));
            press(w.field, Qt::Key_Backspace);
            press(w.field, Qt::Key_Return);
        },
        {kAlphaTitles, kAlphaTitles}, true);
    row(
        "all text deleted",
        [](Window& w) {
            searchAlpha(w);
            w.field->selectAll();
            press(w.field, Qt::Key_Delete);
            press(w.field, Qt::Key_Return);
        },
        {kAlphaTitles, kAnyTitle}, true);
    row(
        "spaces kept",
        [](Window& w) {
            type(w, QStringLiteral(" Alpha"));
            press(w.field, Qt::Key_Return);
        },
        {QStringLiteral("2")}, true);
    row(
        "a match nowhere",
        [](Window& w) {
            type(w, QStringLiteral("zzz"));
            press(w.field, Qt::Key_Return);
        },
        {kNothing}, true);
    row(
        "the program setting the text",
        [](Window& w) {
            w.field->setText(QStringLiteral("Alpha"));
            w.field->setText(QStringLiteral("Alpha"));
        },
        {kAlphaTitles}, true);
    row(
        "tab after an edit",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            press(w.field, Qt::Key_Tab);
        },
        {kAlphaTitles}, false);
    row(
        "return, then the focus leaves",
        [](Window& w) {
            searchAlpha(w);
            press(w.field, Qt::Key_Tab);
        },
        {kAlphaTitles}, false);
    row(
        "the focus leaves without an edit", [](Window& w) { press(w.field, Qt::Key_Tab); }, {},
        false);
    row(
        "clear button on text searched for",
        [](Window& w) {
            searchAlpha(w);
            clickClearButton(w);
        },
        {kAlphaTitles, kAnyTitle}, true);
    row(
        "clear button on an unreported edit",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            clickClearButton(w);
        },
        {kAnyTitle}, true);
    row(
        "clear button on an edit that left the field empty",
        [](Window& w) {
            type(w, QStringLiteral("A"));
            press(w.field, Qt::Key_Backspace);
            clickClearButton(w);
        },
        {kAnyTitle}, true);
    row(
        "clear button on an empty field, from the list",
        [](Window& w) {
            w.list->setFocus(Qt::OtherFocusReason);
            clickClearButton(w);
        },
        {}, true);
    row(
        "an edit, then a click on a box",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            click(w.authors);
        },
        {kAlphaTitles, kAlphaEither}, false);
    row(
        "a box changed on Return and on Space",
        [](Window& w) {
            searchAlpha(w);
            w.authors->setFocus(Qt::OtherFocusReason);
            press(w.authors, Qt::Key_Return);
            press(w.authors, Qt::Key_Space);
        },
        {kAlphaTitles, kAlphaEither, kAlphaTitles}, false);
    row(
        "boxes changed on an empty field",
        [](Window& w) {
            click(w.authors);
            click(w.title);
        },
        {}, false);
    row(
        "title box off with the authors box on",
        [](Window& w) {
            searchAlpha(w);
            click(w.authors);
            click(w.title);
        },
        {kAlphaTitles, kAlphaEither, kAlphaAuthors}, false);
}

void SearchTest::searchesRunWhenTheFieldReportsAChange() {
    QFETCH(Steps, steps);
    QFETCH(QStringList, searches);
    QFETCH(bool, focusInField);
    Window w;
    QVERIFY(w.ready());
    steps(w);
    QCOMPARE(w.searches(), searches);
    QCOMPARE(w.field->hasFocus(), focusInField);
    QVERIFY(w.boxes->plain.isEmpty());
}

// As a copy from a PDF viewer gives it: the line breaks and tabs inside the pasted text are
// spaces, as the field shows them, and those at its ends are dropped.
void SearchTest::aPastedLineBreakIsASpace() {
    Window w;
    QVERIFY(w.ready());
    QGuiApplication::clipboard()->setText(QStringLiteral("Alpha\n"));
    press(w.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.field->text(), QStringLiteral("Alpha"));
    press(w.field, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("\n\tAlpha\nnet\r\n"));
    press(w.field, Qt::Key_A, Qt::ControlModifier);
    press(w.field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.field->text(), QStringLiteral("Alpha net"));
    QCOMPARE(w.field->cursorPosition(), 9);
    press(w.field, Qt::Key_Return);
    QCOMPARE(w.searches(), (QStringList{kAlphaTitles, QStringLiteral("3")}));
}

// Another window or the field's context menu takes the focus for a while: the field reports
// nothing, and the edit stays unreported until the user is done with it.
void SearchTest::leavingForAWhileReportsNothing_data() {
    QTest::addColumn<bool>("contextMenu");
    QTest::newRow("another window active") << false;
    QTest::newRow("the context menu") << true;
}

void SearchTest::leavingForAWhileReportsNothing() {
    QFETCH(bool, contextMenu);
    Window w;
    QVERIFY(w.ready());
    type(w, QStringLiteral("Alpha"));
    if (contextMenu) {
        const QPoint inside = w.field->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside, w.field->mapToGlobal(inside));
        QApplication::sendEvent(w.field, &event);
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu != nullptr);
        menu->close();
    } else {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QApplication::setActiveWindow(w.form.get());
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    }
    QVERIFY(w.field->hasFocus());
    QVERIFY(w.shown.isEmpty());
    press(w.field, Qt::Key_Return);
    QCOMPARE(w.searches(), QStringList{kAlphaTitles});
}

void SearchTest::aSearchListsSearchResultsAndSelectsNothing() {
    Window w;
    QVERIFY(w.ready());
    w.list->setCurrentIndex(w.form->articles().index(1));
    QCOMPARE(w.list->selectionModel()->selectedIndexes().size(), 1);
    w.field->setFocus(Qt::OtherFocusReason);
    w.authors->setChecked(true); // an empty field: no search
    type(w, QStringLiteral("Alpha"));
    press(w.field, Qt::Key_Return);
    // Row 4 matches in both fields and comes once.
    QCOMPARE(w.searches(), QStringList{kAlphaEither});
    QVERIFY(w.list->selectionModel()->selectedIndexes().isEmpty());
    QVERIFY(!w.list->currentIndex().isValid());
    const catalogue::ArticleEntry& first = w.entry(0);
    QCOMPARE(QString::fromStdU16String(std::u16string(first.title())), QStringLiteral("Alpha net"));
    QCOMPARE(first.authorsLine(), std::u16string(u"نویسندگان: ") + u"Sara");
    QCOMPARE(first.detailsLine(), u"30" + std::u16string(u" :تعداد صفحات"));
    QCOMPARE(first.paperKey(), std::u16string(u"oral\\a"));
    QVERIFY(first.complete());
    QCOMPARE(w.entry(1).paperKey(), std::u16string(u"poster\\b"));
}

void SearchTest::aPressInTheListSearchesBeforeItSelects() {
    Window w;
    QVERIFY(w.ready());
    type(w, QStringLiteral("Alpha"));
    // Row 1 is article 2 in the start-up listing and article 4 in the result.
    clickListRow(w, 1);
    QCOMPARE(w.searches(), QStringList{kAlphaTitles});
    QVERIFY(w.list->hasFocus());
    const QModelIndexList selected = w.list->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.front().data(ArticleListModel::IdRole).toInt(), 4);
}

void SearchTest::theLastBoxUncheckedChecksTheTitleBoxAgain_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("searches");

    QTest::newRow("title box, text") << Steps([](Window& w) {
        searchAlpha(w);
        click(w.title);
    }) << QStringList{kAlphaTitles, kAlphaTitles};
    QTest::newRow("title box, empty field")
        << Steps([](Window& w) { click(w.title); }) << QStringList{};
    QTest::newRow("title box on Return") << Steps([](Window& w) {
        searchAlpha(w);
        w.title->setFocus(Qt::OtherFocusReason);
        press(w.title, Qt::Key_Return);
    }) << QStringList{kAlphaTitles, kAlphaTitles};
    QTest::newRow("authors box, text") << Steps([](Window& w) {
        searchAlpha(w);
        click(w.authors);
        click(w.title);
        click(w.authors);
    }) << QStringList{kAlphaTitles, kAlphaEither, kAlphaAuthors, kAlphaTitles};
}

void SearchTest::theLastBoxUncheckedChecksTheTitleBoxAgain() {
    QFETCH(Steps, steps);
    QFETCH(QStringList, searches);
    Window w;
    QVERIFY(w.ready());
    QStringList statesWhileShown;
    qsizetype searchesBefore = -1;
    w.boxes->whileShown = [&] {
        const auto state = [](const QCheckBox* box) {
            return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        };
        statesWhileShown << state(w.title) + state(w.authors) + state(w.tags);
        searchesBefore = w.searches().size();
    };
    steps(w);
    QCOMPARE(w.boxes->plain,
             QStringList{QStringLiteral("حداقل یکی از گزینهها باید انتخاب شده باشد.")});
    QCOMPARE(statesWhileShown, QStringList{QStringLiteral("000")});
    QVERIFY(w.title->isChecked());
    QVERIFY(!w.authors->isChecked());
    QCOMPARE(w.searches(), searches);
    // Nothing is searched before the box is answered, and exactly one search after it.
    QCOMPARE(searchesBefore + (searches.isEmpty() ? 0 : 1), searches.size());
    if (searches.isEmpty()) {
        QCOMPARE(tagsOf(w.form->articles()), kStartupListing);
    }
}

// The keywords box is never checked by the user; checked from code, it keeps the rule from
// firing, and it never becomes a condition of the search.
void SearchTest::theTagsBoxCountsOnlyForTheRule() {
    Window w;
    QVERIFY(w.ready());
    searchAlpha(w);
    w.tags->setChecked(true);
    click(w.title);
    QVERIFY(w.boxes->plain.isEmpty());
    QVERIFY(!w.title->isChecked());
    QCOMPARE(w.searches(), (QStringList{kAlphaTitles, kAlphaTitles, kNothing}));
}

// Damage that a search meets: the catalogue file's bytes are replaced in place, under the
// window's open connection, by those of another catalogue of the same size; or the file is cut
// short (the mapped pages past its new end are gone).
enum class Damage { Unreadable, ExdataNotBoolean, CutShort };
Q_DECLARE_METATYPE(Damage)

void SearchTest::theCountSaysWhatIsListed_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("nothingMatched");

    const auto row = [](const char* name, Steps steps, const char* count, bool nothing) {
        QTest::newRow(name) << std::move(steps) << QString::fromUtf8(count) << nothing;
    };
    row(
        "start-up", [](Window&) {}, "۵ مقاله", false);
    row("a search", searchAlpha, "۳ مقاله از ۵", false);
    // An empty field lists every paper with a title; with the authors too, every paper.
    row(
        "cleared, titles",
        [](Window& w) {
            searchAlpha(w);
            clickClearButton(w);
        },
        "۴ مقاله از ۵", false);
    row(
        "cleared, titles and authors",
        [](Window& w) {
            click(w.authors);
            searchAlpha(w);
            clickClearButton(w);
        },
        "۵ مقاله", false);
    const Steps nowhere = [](Window& w) {
        type(w, QStringLiteral("zzz"));
        press(w.field, Qt::Key_Return);
    };
    row("a match nowhere", nowhere, "۰ مقاله از ۵", true);
    row(
        "a match nowhere, then a search",
        [nowhere](Window& w) {
            nowhere(w);
            w.field->clear();
            searchAlpha(w);
        },
        "۳ مقاله از ۵", false);
    row(
        "a match nowhere, then cleared",
        [nowhere](Window& w) {
            nowhere(w);
            clickClearButton(w);
        },
        "۴ مقاله از ۵", false);
}

void SearchTest::theCountSaysWhatIsListed() {
    QFETCH(Steps, steps);
    QFETCH(QString, count);
    QFETCH(bool, nothingMatched);
    Window w;
    QVERIFY(w.ready());
    steps(w);
    QCOMPARE(w.count(), count);
    QCOMPARE(w.saysNothingMatched(), nothingMatched);
    QVERIFY(w.boxes->plain.isEmpty());
}

void SearchTest::anErrorDuringASearchLeavesTheWindowUsable_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("message"); // a part of the message shown
    QTest::addColumn<QString>("listed");  // what the failed search left in the list
    QTest::addColumn<QString>("count");   // and the count of it
    const QString none = QStringLiteral("۰ مقاله از ۵");
    QTest::newRow("the query cannot be opened")
        << Damage::Unreadable << "data.mdb" << kNothing << none;
    QTest::newRow("the file was cut short")
        << Damage::CutShort << "data.mdb cannot be read" << kNothing << none;
    // The first match fails after its title, authors and pages were set; its id was not.
    QTest::newRow("an entry cannot be built")
        << Damage::ExdataNotBoolean << "Cannot access field 'exdata' as type Boolean."
        << QStringLiteral("0") << QStringLiteral("۱ مقاله از ۵");
}

void SearchTest::anErrorDuringASearchLeavesTheWindowUsable() {
    QFETCH(Damage, damage);
    QFETCH(QString, message);
    QFETCH(QString, listed);
    QFETCH(QString, count);
    Window w;
    QVERIFY(w.ready());
    QFile file(QString::fromStdString(w.folder.path()) + QStringLiteral("data.mdb"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray original = file.readAll();
    QByteArray damaged(original.size(), '\0');
    if (damage == Damage::ExdataNotBoolean) {
        testsupport::ProgramFolder other;
        jet::TableSpec table = testsupport::articlesTable(articles());
        table.columns[4].type = jet::ColumnType::Long;
        for (auto& row : table.rows) {
            row[4] = std::int64_t{std::get<bool>(row[4]) ? 1 : 0};
        }
        other.writeCatalogue({table});
        QFile made(QString::fromStdString(other.path()) + QStringLiteral("data.mdb"));
        QVERIFY(made.open(QIODevice::ReadOnly));
        damaged = made.readAll();
        QCOMPARE(damaged.size(), original.size());
    }
    const auto replaceWith = [&](const QByteArray& bytes) {
        return file.seek(0) && file.write(bytes) == bytes.size() && file.flush();
    };

    if (damage == Damage::CutShort) {
        QVERIFY(file.resize(original.size() / 2));
    } else {
        QVERIFY(replaceWith(damaged));
    }
    searchAlpha(w);
    QCOMPARE(w.boxes->plain.size(), 1);
    QVERIFY2(w.boxes->plain.front().contains(message), qPrintable(w.boxes->plain.front()));
    QCOMPARE(w.searches(), QStringList{listed});
    // What is shown is counted; a failed search does not claim that nothing matched.
    QCOMPARE(w.count(), count);
    QVERIFY(!w.saysNothingMatched());
    if (damage == Damage::ExdataNotBoolean) {
        const catalogue::ArticleEntry& partial = w.entry(0);
        QCOMPARE(QString::fromStdU16String(std::u16string(partial.title())),
                 QStringLiteral("Alpha net"));
        QCOMPARE(partial.detailsLine(), u"30" + std::u16string(u" :تعداد صفحات"));
        QVERIFY(!partial.has(catalogue::PartPaperKey) && !partial.has(catalogue::PartId));
    }
    QCOMPARE(w.field->text(), QStringLiteral("Alpha"));
    QVERIFY(w.title->isChecked() && !w.authors->isChecked());

    // Repaired, the next search works, through a box as through the field.
    QVERIFY(replaceWith(original));
    click(w.authors);
    QCOMPARE(w.searches(), (QStringList{listed, kAlphaEither}));
    w.field->setFocus(Qt::OtherFocusReason);
    press(w.field, Qt::Key_Backspace);
    press(w.field, Qt::Key_Return);
    QCOMPARE(w.searches().size(), 3);
    QCOMPARE(w.boxes->plain.size(), 1);
}

void SearchTest::keyboardFocusSelectsTheEntryItMarks_data() {
    QTest::addColumn<Steps>("steps");     // what comes before the keys, the list focused after it
    QTest::addColumn<QList<int>>("keys"); // pressed in the list afterwards
    QTest::addColumn<int>("selected");    // the one row selected afterwards, and current
    const Steps startUp = [](Window& w) { w.list->setFocus(Qt::ActiveWindowFocusReason); };
    const Steps alpha = [](Window& w) {
        searchAlpha(w);
        press(w.field, Qt::Key_Tab);
    };
    const Steps oneFound = [](Window& w) {
        type(w, QStringLiteral("net"));
        press(w.field, Qt::Key_Return);
        press(w.field, Qt::Key_Tab);
    };
    const Steps clickedThenAlpha = [](Window& w) {
        clickListRow(w, 2);
        w.field->setFocus(Qt::MouseFocusReason);
        searchAlpha(w);
        press(w.field, Qt::Key_Tab);
    };
    const Steps clicked = [](Window& w) { clickListRow(w, 2); };
    const Steps tabbed = [](Window& w) {
        w.field->setFocus(Qt::MouseFocusReason);
        press(w.field, Qt::Key_Tab);
    };
    const QList<int> none;
    QTest::newRow("start-up, Down") << startUp << QList<int>{Qt::Key_Down} << 0;
    QTest::newRow("start-up, Down twice") << startUp << QList<int>{Qt::Key_Down, Qt::Key_Down} << 1;
    QTest::newRow("start-up, Up") << startUp << QList<int>{Qt::Key_Up} << 0;
    QTest::newRow("start-up, Home") << startUp << QList<int>{Qt::Key_Home} << 0;
    QTest::newRow("start-up, Page Up") << startUp << QList<int>{Qt::Key_PageUp} << 0;
    QTest::newRow("start-up, End") << startUp << QList<int>{Qt::Key_End} << 4;
    QTest::newRow("Tab from the field") << tabbed << none << 0;
    QTest::newRow("Tab from the field, Down") << tabbed << QList<int>{Qt::Key_Down} << 1;
    QTest::newRow("Tab from the field, End") << tabbed << QList<int>{Qt::Key_End} << 4;
    QTest::newRow("after a search") << alpha << none << 0;
    QTest::newRow("after a search, Down") << alpha << QList<int>{Qt::Key_Down} << 1;
    QTest::newRow("after a search of one entry, Down") << oneFound << QList<int>{Qt::Key_Down} << 0;
    QTest::newRow("after a click and a search") << clickedThenAlpha << none << 0;
    QTest::newRow("after a click") << clicked << none << 2;
    QTest::newRow("after a click, Down") << clicked << QList<int>{Qt::Key_Down} << 3;
}

void SearchTest::keyboardFocusSelectsTheEntryItMarks() {
    QFETCH(Steps, steps);
    QFETCH(QList<int>, keys);
    QFETCH(int, selected);
    Window w;
    QVERIFY(w.ready());
    steps(w);
    QVERIFY(w.list->hasFocus());
    for (const int key : keys) {
        press(w.list, static_cast<Qt::Key>(key));
    }
    QCOMPARE(w.list->currentIndex().row(), selected);
    QList<int> rows;
    for (const QModelIndex& index : w.list->selectionModel()->selectedIndexes()) {
        rows << index.row();
    }
    QCOMPARE(rows, QList<int>{selected});
    QVERIFY(w.boxes->plain.isEmpty());
}

void SearchTest::aSearchMarksWhatItMatchedInTheFieldsItSearched_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("lines"); // each entry's title and authors line, marked
    const QString sara = QStringLiteral(" | نویسندگان: Sara");
    const QString noor = QStringLiteral(" | نویسندگان: Noor");
    const auto row = [](const char* name, Steps steps, QStringList lines) {
        QTest::newRow(name) << std::move(steps) << std::move(lines);
    };
    row("the start-up listing", [](Window&) {},
        {QStringLiteral("Beta | نویسندگان: Alpha Team"), QStringLiteral("The Alpha") + noor,
         QStringLiteral("Alpha net") + sara, QStringLiteral("Alpha two | نویسندگان: Alpha"),
         QStringLiteral(" | نویسندگان: Beta")});
    row("the titles searched", searchAlpha,
        {QStringLiteral("⟦Alpha⟧ net") + sara, QStringLiteral("⟦Alpha⟧ two | نویسندگان: Alpha"),
         QStringLiteral("The ⟦Alpha⟧") + noor});
    row("both fields searched",
        [](Window& w) {
            type(w, QStringLiteral("alpha"));
            click(w.authors);
        },
        {QStringLiteral("⟦Alpha⟧ net") + sara, QStringLiteral("Beta | نویسندگان: ⟦Alpha⟧ Team"),
         QStringLiteral("⟦Alpha⟧ two | نویسندگان: ⟦Alpha⟧"), QStringLiteral("The ⟦Alpha⟧") + noor});
    row("the authors searched",
        [](Window& w) {
            type(w, QStringLiteral("Alpha"));
            click(w.authors);
            click(w.title);
        },
        {QStringLiteral("Beta | نویسندگان: ⟦Alpha⟧ Team"),
         QStringLiteral("Alpha two | نویسندگان: ⟦Alpha⟧")});
    row("a wildcard",
        [](Window& w) {
            type(w, QStringLiteral("ALPHA_t"));
            press(w.field, Qt::Key_Return);
        },
        {QStringLiteral("⟦Alpha t⟧wo | نویسندگان: Alpha")});
    row("an empty search after one",
        [](Window& w) {
            searchAlpha(w);
            clickClearButton(w);
        },
        {QStringLiteral("Alpha net") + sara, QStringLiteral("Beta | نویسندگان: Alpha Team"),
         QStringLiteral("Alpha two | نویسندگان: Alpha"), QStringLiteral("The Alpha") + noor});
}

void SearchTest::aSearchMarksWhatItMatchedInTheFieldsItSearched() {
    QFETCH(Steps, steps);
    QFETCH(QStringList, lines);
    Window w;
    QVERIFY(w.ready());
    steps(w);
    const ArticleListModel& model = w.form->articles();
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex i = model.index(row);
        const auto marked = [&i](int text, int matches) {
            return guitest::markedText(i.data(text).toString(),
                                       i.data(matches).value<app::MatchRuns>());
        };
        shown << marked(ArticleListModel::TitleRole, ArticleListModel::TitleMatchRole) + " | " +
                     marked(ArticleListModel::AuthorsRole, ArticleListModel::AuthorsMatchRole);
    }
    QCOMPARE(shown, lines);
    // The list draws marks exactly when there are any.
    const QImage image = w.list->viewport()->grab().toImage();
    const QColor mark = QColor::fromRgba(style::palette::matchMark);
    int marks = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            marks += guitest::near(image.pixel(x, y), mark.rgb(), 3) ? 1 : 0;
        }
    }
    QCOMPARE(marks > 20, lines.join(QString()).contains(u'⟦'));
}

QTEST_MAIN(SearchTest)
#include "SearchTest.moc"
