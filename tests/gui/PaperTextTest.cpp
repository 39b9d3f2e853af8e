// The search in the papers' text from the window: the paper text box that an index brings, what
// a search with it lists, the passage that an entry's tooltip shows, an index that cannot be
// read, and a search that takes long: the window goes on meanwhile.

#include "GuiTestSupport.h"

#include "ProgramFolder.h"
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/FieldCheckBox.h"
#include "app/MainWindow.h"
#include "app/PaperCount.h"
#include "app/PaperTextSearch.h"
#include "app/SearchField.h"
#include "textindex/TextIndex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

using app::ArticleListModel;

namespace {

// Storage order differs from id order; the papers' texts say what the titles do not.
std::vector<testsupport::ArticleRowSpec> articles() {
    return {
        {std::int64_t{3}, u"Alpha net", u"Sara", std::int64_t{30}, true, u"a"},
        {std::int64_t{1}, u"Beta", u"Noor", std::int64_t{10}, false, u"b"},
        {std::int64_t{4}, u"یادگیری", u"Alpha", std::int64_t{40}, true, u"c"},
        {std::int64_t{2}, u"Gamma", u"Noor", std::int64_t{20}, false, u"d"},
    };
}

void writeIndex(const testsupport::ProgramFolder& folder) {
    textindex::IndexWriter writer(textindex::indexPath(folder.root()));
    writer.add(1, u"poster\\b",
               u"We study federated\nlearning on medical images <b>without</b> sharing them.");
    // Written with Arabic letters; searched with Persian ones.
    writer.add(2, u"poster\\d", u"روش يادگيري فدرال براي تصاوير پزشكي");
    writer.add(3, u"oral\\a", u"Alpha appears in the text too.");
    writer.add(4, u"oral\\old", u"federated learning, but the row names another file now");
    writer.commit();
}

struct Window {
    testsupport::ProgramFolder folder;
    guitest::AnsweredBoxes boxes;
    std::unique_ptr<app::MainWindow> form;
    app::SearchField* field = nullptr;
    app::FieldCheckBox* title = nullptr;
    app::FieldCheckBox* authors = nullptr;
    app::FieldCheckBox* paperText = nullptr;

    // indexContent: nullptr for a well-made index, else the bytes of the index file ("" for
    // none at all).
    explicit Window(const char* indexContent = nullptr) {
        folder.writeArticles(articles());
        if (indexContent == nullptr) {
            writeIndex(folder);
        } else if (*indexContent != '\0') {
            std::ofstream(textindex::indexPath(folder.root()), std::ios::binary) << indexContent;
        }
        form = std::make_unique<app::MainWindow>(QString::fromStdString(folder.path()));
        field = form->findChild<app::SearchField*>(QStringLiteral("ClearingEdit1"));
        title = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_Title"));
        authors = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_Authors"));
        paperText = form->findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_PaperText"));
        form->showCentred();
        QApplication::setActiveWindow(form.get());
        field->setFocus(Qt::OtherFocusReason);
    }

    bool ready() const {
        return field != nullptr && title != nullptr && authors != nullptr && paperText != nullptr &&
               QTest::qWaitForWindowActive(form.get());
    }

    // Asks for a search and returns at once.
    void startSearch(const QString& text) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        guitest::typeText(field, text);
        guitest::press(field, Qt::Key_Return);
    }

    // What a search lists once it is done.
    QString search(const QString& text) {
        startSearch(text);
        if (!QTest::qWaitFor([this] { return !form->isSearching(); })) {
            return QStringLiteral("(still searching)");
        }
        return guitest::listedIds(form->articles());
    }

    QLabel* label(const char* name) const { return form->findChild<QLabel*>(QLatin1String(name)); }

    QString toolTipOf(int row) const {
        const ArticleListModel& model = form->articles();
        QStyleOptionViewItem option;
        option.initFrom(form->articleList().viewport());
        option.rect = form->articleList().visualRect(model.index(row));
        const auto* delegate =
            static_cast<app::ArticleDelegate*>(form->articleList().itemDelegate());
        return delegate->toolTipText(option, model.index(row));
    }
};

// Holds every search of the index before it begins, on its thread, until the test releases it
// or the search is asked to stop (or 20 s passed, so that a search on the window's thread would
// fail the test rather than hang it); notes what it held and what was stopped.
class HeldSearches {
public:
    HeldSearches() {
        app::PaperTextSearch::setSearchProbe(
            [this](std::u16string_view text, std::stop_token stop) { hold(text, stop); });
    }
    ~HeldSearches() { app::PaperTextSearch::setSearchProbe({}); }
    HeldSearches(const HeldSearches&) = delete;
    HeldSearches& operator=(const HeldSearches&) = delete;

    // Lets the held search and every later one go on; with `failing`, each then fails as a
    // damaged index does.
    void release(bool failing = false) {
        const std::lock_guard lock(m_lock);
        m_released = true;
        m_failing = failing;
        m_changed.notify_all();
    }
    // Waits until a search of `text` is held.
    bool waitHeld(const QString& text) {
        return QTest::qWaitFor([&] { return held().contains(text); });
    }
    QStringList held() const {
        const std::lock_guard lock(m_lock);
        return m_held;
    }
    QStringList stopped() const {
        const std::lock_guard lock(m_lock);
        return m_stopped;
    }
    std::thread::id thread() const {
        const std::lock_guard lock(m_lock);
        return m_thread;
    }

private:
    void hold(std::u16string_view text, std::stop_token stop) {
        std::unique_lock lock(m_lock);
        m_held << QString::fromStdU16String(std::u16string(text));
        m_thread = std::this_thread::get_id();
        // Polled, as the worker polls: no stop callback (see PaperTextWorker.h).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!m_released && !stop.stop_requested() && std::chrono::steady_clock::now() < end) {
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (stop.stop_requested()) {
            m_stopped << m_held.back();
        }
        if (m_failing) {
            throw textindex::IndexError("damaged");
        }
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_failing = false;
    QStringList m_held;
    QStringList m_stopped;
    std::thread::id m_thread;
};

// In a ready window: checks the paper text box, and unchecks the title box unless inTitles; asks
// for a search of `text` and waits until it is held.
bool holdSearch(Window& w, HeldSearches& searches, const QString& text, bool inTitles = false) {
    if (!w.ready()) {
        return false;
    }
    guitest::click(w.paperText);
    if (!inTitles) {
        guitest::click(w.title);
    }
    w.startSearch(text);
    return searches.waitHeld(text);
}

} // namespace

class PaperTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theBoxComesWithAnIndex();
    void aSearchFindsPapersByTheirText_data();
    void aSearchFindsPapersByTheirText();
    void theRuleCountsTheTextBox();
    void aMatchInTheTextShowsItsPassage();
    void anUnreadableIndexIsReportedOnce_data();
    void anUnreadableIndexIsReportedOnce();
    void aLongSearchLeavesTheWindowResponsive();
    void onlyTheLastSearchIsShown();
    void aFailingSearchDropsTheBox();
    void closingEndsASearchUnderWay();
};

void PaperTextTest::theBoxComesWithAnIndex() {
    {
        Window w("");
        QVERIFY(w.ready());
        QVERIFY(!w.paperText->isVisible());
        QVERIFY(w.boxes->plain.isEmpty());
    }
    Window w;
    QVERIFY(w.ready());
    QVERIFY(w.paperText->isVisible());
    QVERIFY(!w.paperText->isChecked());
    QCOMPARE(w.paperText->text(), QStringLiteral("متن مقاله"));
    // Left of the authors box, in the bar's height, and before it in the tab order.
    QVERIFY(w.paperText->geometry().right() < w.authors->geometry().left());
    QCOMPARE(w.paperText->geometry().top(), w.authors->geometry().top());
    QCOMPARE(w.paperText->nextInFocusChain(), static_cast<QWidget*>(w.authors));
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("1 2 3 4"));
    // Unchecked, it changes nothing.
    QCOMPARE(w.search(QStringLiteral("federated")), QStringLiteral("-"));
}

void PaperTextTest::aSearchFindsPapersByTheirText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inTitles");
    QTest::addColumn<QString>("found");
    QTest::newRow("an English phrase, in another case")
        << QStringLiteral("Federated Learning") << false << QStringLiteral("1");
    QTest::newRow("a phrase across a line's end")
        << QStringLiteral("federated learning on") << false << QStringLiteral("1");
    QTest::newRow("Persian letters for Arabic ones")
        << QStringLiteral("یادگیری فدرال") << false << QStringLiteral("2");
    QTest::newRow("a wildcard") << QStringLiteral("medical%sharing") << false
                                << QStringLiteral("1");
    QTest::newRow("two characters") << QStringLiteral("پز") << false << QStringLiteral("2");
    QTest::newRow("one character, every paper with text")
        << QStringLiteral("e") << false << QStringLiteral("3 1");
    QTest::newRow("titles and text, in storage order, each once")
        << QStringLiteral("alpha") << true << QStringLiteral("3");
    QTest::newRow("titles or text") << QStringLiteral("یادگیری") << true << QStringLiteral("4 2");
    QTest::newRow("text that no paper holds")
        << QStringLiteral("quantum") << false << QStringLiteral("-");
}

void PaperTextTest::aSearchFindsPapersByTheirText() {
    QFETCH(QString, text);
    QFETCH(bool, inTitles);
    QFETCH(QString, found);
    Window w;
    QVERIFY(w.ready());
    guitest::click(w.paperText);
    QVERIFY(w.paperText->isChecked());
    if (!inTitles) {
        guitest::click(w.title);
    }
    QCOMPARE(w.title->isChecked(), inTitles);
    QCOMPARE(w.search(text), found);
    QVERIFY(w.boxes->plain.isEmpty());
}

void PaperTextTest::theRuleCountsTheTextBox() {
    Window w;
    QVERIFY(w.ready());
    guitest::click(w.paperText);
    guitest::click(w.title);
    QVERIFY(!w.title->isChecked() && w.paperText->isChecked());
    QVERIFY(w.boxes->plain.isEmpty());
    guitest::click(w.paperText);
    QCOMPARE(w.boxes->plain,
             QStringList{QStringLiteral("حداقل یکی از گزینهها باید انتخاب شده باشد.")});
    QVERIFY(w.title->isChecked());
}

void PaperTextTest::aMatchInTheTextShowsItsPassage() {
    Window w;
    QVERIFY(w.ready());
    guitest::click(w.paperText);
    QCOMPARE(w.search(QStringLiteral("without")), QStringLiteral("1"));
    const QString tip = w.toolTipOf(0);
    // The paper's own markup is text; the match is marked, in a left-to-right paragraph.
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;<span style=\"background-color:")),
             qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral(";\">without</span>&lt;/b&gt;")), qPrintable(tip));
    QVERIFY(tip.contains(QStringLiteral("<p dir=\"ltr\">")));
    QVERIFY(tip.contains(QStringLiteral("federated learning on medical")));

    // Found by its title only: no passage.
    QCOMPARE(w.search(QStringLiteral("alpha")), QStringLiteral("3"));
    QVERIFY(w.toolTipOf(0).contains(QStringLiteral(">Alpha</span>")));
    guitest::click(w.paperText);
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("3"));
    QCOMPARE(w.toolTipOf(0), QString());

    // A Persian passage runs right to left, and is marked where the folded letters matched.
    guitest::click(w.paperText);
    guitest::click(w.title);
    QCOMPARE(w.search(QStringLiteral("پزشکی")), QStringLiteral("2"));
    QVERIFY(w.toolTipOf(0).contains(QStringLiteral("<p dir=\"rtl\">")));
    QVERIFY(w.toolTipOf(0).contains(QStringLiteral(";\">پزشكي</span>")));
}

void PaperTextTest::anUnreadableIndexIsReportedOnce_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray("PaperDesk? no, just bytes\n");
    QTest::newRow("an empty file") << QByteArray();
}

void PaperTextTest::anUnreadableIndexIsReportedOnce() {
    QFETCH(QByteArray, content);
    testsupport::ProgramFolder folder;
    folder.writeArticles(articles());
    {
        std::ofstream out(textindex::indexPath(folder.root()), std::ios::binary);
        out.write(content.constData(), content.size());
    }
    guitest::AnsweredBoxes boxes;
    app::MainWindow form(QString::fromStdString(folder.path()));
    form.showCentred();
    QTRY_COMPARE(boxes->plain.size(), 1);
    QVERIFY(boxes->plain.front().contains(QStringLiteral("data-text.idx")));
    auto* box = form.findChild<app::FieldCheckBox*>(QStringLiteral("CheckBox_PaperText"));
    QVERIFY(box != nullptr && !box->isVisible());
    auto* field = form.findChild<app::SearchField*>(QStringLiteral("ClearingEdit1"));
    field->setFocus(Qt::OtherFocusReason);
    guitest::typeText(field, QStringLiteral("Gamma"));
    guitest::press(field, Qt::Key_Return);
    QCOMPARE(guitest::listedIds(form.articles()), QStringLiteral("2"));
    QTest::qWait(20);
    QCOMPARE(boxes->plain.size(), 1);
}

void PaperTextTest::aLongSearchLeavesTheWindowResponsive() {
    HeldSearches searches;
    Window w;
    QVERIFY(holdSearch(w, searches, QStringLiteral("federated")));
    QVERIFY(searches.thread() != std::this_thread::get_id());
    // The window shows that it searches, and goes on: events are handled, keys typed.
    QVERIFY(w.form->isSearching());
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("-"));
    QVERIFY(w.label("Label_Searching")->isVisible());
    QCOMPARE(w.label("Label_Searching")->text(), app::searchingText());
    QVERIFY(!w.label("Label_NoMatch")->isVisible());
    QCOMPARE(w.label("Label_PaperCount")->text(), QString());
    QCOMPARE(w.form->articleList().viewport()->cursor().shape(), Qt::BusyCursor);
    bool handled = false;
    QTimer::singleShot(0, w.form.get(), [&] { handled = true; });
    QTRY_VERIFY(handled);
    guitest::typeText(w.field, QStringLiteral(" x"));
    QCOMPARE(w.field->text(), QStringLiteral("federated x"));

    searches.release();
    QTRY_VERIFY(!w.form->isSearching());
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("1"));
    QVERIFY(!w.label("Label_Searching")->isVisible());
    QCOMPARE(w.label("Label_PaperCount")->text(), app::paperCountText(1, 4));
    QCOMPARE(w.form->articleList().viewport()->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(searches.stopped().isEmpty());
}

void PaperTextTest::onlyTheLastSearchIsShown() {
    HeldSearches searches;
    Window w;
    // A second search stops the first, whose result never shows, though it ends later.
    QVERIFY(holdSearch(w, searches, QStringLiteral("federated")));
    w.startSearch(QStringLiteral("پز"));
    QVERIFY(searches.waitHeld(QStringLiteral("پز")));
    QCOMPARE(searches.stopped(), QStringList{QStringLiteral("federated")});
    QTest::qWait(50);
    QVERIFY(w.form->isSearching());
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("-"));

    // A search of the titles alone is done at once, and the held one is not wanted any more.
    guitest::click(w.title);
    guitest::click(w.paperText);
    QVERIFY(!w.paperText->isChecked());
    QVERIFY(!w.form->isSearching());
    QVERIFY(!w.label("Label_Searching")->isVisible());
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("-"));
    QCOMPARE(w.search(QStringLiteral("Gamma")), QStringLiteral("2"));
    searches.release();
    QTest::qWait(100);
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("2"));
    QCOMPARE(w.toolTipOf(0), QString());
    QVERIFY(w.boxes->plain.isEmpty());
}

void PaperTextTest::aFailingSearchDropsTheBox() {
    HeldSearches searches;
    Window w;
    QVERIFY(holdSearch(w, searches, QStringLiteral("gamma")));
    searches.release(true);
    // Reported once; the box goes, and the search looks in the titles instead.
    QTRY_COMPARE(w.boxes->plain.size(), 1);
    QVERIFY(w.boxes->plain.front().contains(QStringLiteral("data-text.idx")));
    QVERIFY(!w.paperText->isVisible() && !w.paperText->isChecked());
    QVERIFY(w.title->isChecked());
    QVERIFY(!w.form->isSearching());
    QCOMPARE(guitest::listedIds(w.form->articles()), QStringLiteral("2"));
    QCOMPARE(w.search(QStringLiteral("Beta")), QStringLiteral("1"));
    QCOMPARE(w.boxes->plain.size(), 1);
}

void PaperTextTest::closingEndsASearchUnderWay() {
    HeldSearches searches;
    Window w;
    QVERIFY(holdSearch(w, searches, QStringLiteral("learning"), true));
    QElapsedTimer clock;
    clock.start();
    w.form->close();
    QTRY_COMPARE(searches.stopped(), QStringList{QStringLiteral("learning")});
    w.form.reset();
    // Well before the held search would have gone on of its own.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(PaperTextTest)
#include "PaperTextTest.moc"
