// Saving a copy of a paper from the main window: what the save dialog is asked, where the copy
// goes, what a failure shows and leaves behind, and the real dialog's settings.

#include "PaperTestSupport.h"

#include "app/Application.h"
#include "app/SaveDialog.h"
#include "papers/SaveTarget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <optional>
#include <utility>
#include <vector>

using guitest::Spot;

namespace {

namespace fs = std::filesystem;

// Paths below the program folder, matching the two catalogue rows of Fixture: the row with "p1"
// and true has its file under oral, the row with "p2" and false under poster.
const char kPaper[] = "articles/oral/p1.pdf";
const char kOtherPaper[] = "articles/poster/p2.pdf";

// A save dialog that records what it was asked and gives the answer set for it.
class AnsweringDialog : public app::SaveDialog {
public:
    // The request is recorded before the answer is given, so a cancelled save counts in `requests`
    // too. The same answer is given again until a test sets another.
    std::optional<QString> ask(QWidget*, const app::SaveRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    // Grows with each save on the window; tests index it by the order of their clicks, or empty it
    // between rounds.
    std::vector<app::SaveRequest> requests;
    // Nothing stands for a cancelled dialog, and it is what a new dialog answers.
    std::optional<QString> answer;
};

// Puts an AnsweringDialog in place of the real one for its own lifetime. SaveDialog owns the
// dialog; this class keeps only a plain pointer, which must not be used once something else has
// been installed.
class AnsweredDialog {
public:
    AnsweredDialog() {
        auto dialog = std::make_unique<AnsweringDialog>();
        // Taken before the move, which leaves `dialog` empty.
        m_dialog = dialog.get();
        app::SaveDialog::install(std::move(dialog));
    }
    // Installing null brings the real dialog back, which realDialogSavesUnderTheWholeTitle relies
    // on when it does the same in the middle of a test.
    ~AnsweredDialog() { app::SaveDialog::install(nullptr); }
    // A copy would uninstall the dialog when it dies, while the first object still points to it.
    AnsweredDialog(const AnsweredDialog&) = delete;
    AnsweredDialog& operator=(const AnsweredDialog&) = delete;
    AnsweringDialog* operator->() const { return m_dialog; }

private:
    AnsweringDialog* m_dialog = nullptr;
};

// A window over two papers, an answered dialog and a folder to save copies in.
struct Fixture {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // window is gone before the two folders are.
    testsupport::ProgramFolder folder;
    testsupport::ProgramFolder targets;
    // Created in the constructor's body, when `boxes` and `dialog` already stand, so nothing the
    // window shows can reach a real box or dialog.
    std::unique_ptr<app::MainWindow> form;
    guitest::AnsweredBoxes boxes;
    AnsweredDialog dialog;

    // Writes the papers and the catalogue first, because the window is given the folder when it is
    // made. `title` belongs to the first entry, the one that save() acts on.
    explicit Fixture(const std::u16string& title = u"First paper") {
        folder.writeFile(kPaper, guitest::paperContent(kPaper));
        folder.writeFile(kOtherPaper, guitest::paperContent(kOtherPaper));
        jet::TableSpec articles = testsupport::articlesTable({
            {std::int64_t{1}, title, u"A", std::int64_t{10}, true, u"p1"},
            {std::int64_t{2}, u"Second", u"B", std::int64_t{20}, false, u"p2"},
        });
        articles.columns[1].type = jet::ColumnType::Memo; // a title of any length
        folder.writeCatalogue({articles});
        form = std::make_unique<app::MainWindow>(QString::fromStdString(folder.path()));
        form->show();
    }
    app::ArticleListView& list() const { return form->articleList(); }
    fs::path paper() const { return folder.root() / kPaper; }
    // Only builds the path. A folder named in `relative` has to be created by the test, unless its
    // absence is the point, as with "nowhere/Results".
    fs::path target(const QString& relative) const {
        return targets.root() / app::toFsPath(relative);
    }
    // Saves the first entry's paper, the dialog answering `answer` (nothing: cancelled).
    void save(std::optional<QString> answer) {
        // Set before the click, because the whole save, dialog included, runs inside it; the tests
        // look at the results as soon as this returns.
        dialog->answer = std::move(answer);
        guitest::clickAt(list(), 0, Spot::SaveButton);
    }
    // Every file below the targets folder, relative to it.
    QStringList targetFiles() const {
        // Folders are left out, so an empty one does not show up in a comparison. The list is
        // sorted because directory iteration has no fixed order.
        QStringList files;
        for (const auto& e : fs::recursive_directory_iterator(targets.root())) {
            if (e.is_regular_file()) {
                files << guitest::qtPath(fs::relative(e.path(), targets.root()));
            }
        }
        files.sort();
        return files;
    }
};

bool writable(const fs::path& file) {
    // One write bit of the three is enough to count as writable, so a file is read-only here only
    // when makeReadOnly's three bits are all clear.
    return (fs::status(file).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write)) != fs::perms::none;
}

void makeReadOnly(const fs::path& file) {
    // The remove option clears just these bits. Without it the call would replace all permissions,
    // and the file would be left writable but unreadable.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The user's home for this test run, with a documents folder unless told otherwise.
testsupport::ProgramFolder& home() {
    // Made on the first call, which main() makes before the application exists, and kept until the
    // program ends. All tests share it, so a file or folder left in it is seen by the tests that
    // follow.
    static testsupport::ProgramFolder folder;
    return folder;
}

} // namespace

// Qt Test runs the slots in the order declared here, and a slot with a `_data` partner once for
// each row. The tests share the home folder: dialogStartsInTheLastFolderOfThisRun leaves it
// without Documents, so a later test that needs that folder creates it again.
class PaperSaveTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogProposesTheTitle_data();
    void dialogProposesTheTitle();
    void acceptedNameGivesTheTarget_data();
    void acceptedNameGivesTheTarget();
    void failuresAreReportedAndDamageNothing_data();
    void failuresAreReportedAndDamageNothing();
    void keysAndMenuSaveAsTheButtonDoes_data();
    void keysAndMenuSaveAsTheButtonDoes();
    void saveKeyActsOnTheEntryThatTheFocusMarks();
    void readOnlyPaperGivesReadOnlyCopy();
    void dialogStartsInTheLastFolderOfThisRun();
    void realDialogAsksNoOverwriteQuestion();
    void realDialogAcceptsTheProposedNameWhole_data();
    void realDialogAcceptsTheProposedNameWhole();
    void realDialogSavesUnderTheWholeTitle_data();
    void realDialogSavesUnderTheWholeTitle();
    void realDialogKeepsThePlatformLook();
    void realDialogTakesTheProposalOfALongTitle();
};

void PaperSaveTest::dialogProposesTheTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("plain") << "Results"
                           << "Results";
    QTest::newRow("a dot") << "Part 2. Results"
                           << "Part 2. Results";
    // Characters that Windows forbids in names are proposed unchanged; of the visible characters
    // in these rows only the slash is replaced.
    QTest::newRow("characters file names may not hold") << "Why? A: B * \"C\" <D>|\\"
                                                        << "Why? A: B * \"C\" <D>|\\";
    QTest::newRow("a slash, which no Linux name can hold") << "A/B testing"
                                                           << "A-B testing";
    // The double space and the zero-width non-joiner inside the last word must both come through:
    // neither is a control character.
    QTest::newRow("Persian") << "بررسی  مقاله‌ها ۱۴۰۲"
                             << "بررسی  مقاله‌ها ۱۴۰۲";
    QTest::newRow("empty") << ""
                           << "";
    // Each control character becomes one space, so the tab and the line feed give "notes 1 2" with
    // its length unchanged.
    QTest::newRow("control characters, shown as spaces") << "notes\t1\n2"
                                                         << "notes 1 2";
    // The letter takes two bytes in UTF-8, so 125 of them are 250 bytes, and 254 with ".pdf". One
    // more would make 256, over the 255 bytes that Linux file systems commonly allow for a name.
    QTest::newRow("a title too long for a file name") << QString(50000, u'ب') << QString(125, u'ب');
}

void PaperSaveTest::dialogProposesTheTitle() {
    QFETCH(QString, title);
    QFETCH(QString, proposed);
    Fixture f(title.toStdU16String());
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Selects the second entry, while the save below is on the first, so a save button that moved
    // the selection would be noticed.
    guitest::clickAt(f.list(), 1, Spot::Title);
    f.save(std::nullopt);
    QCOMPARE(f.dialog->requests.size(), std::size_t{1});
    QCOMPARE(f.dialog->requests[0].fileName, proposed);
    QCOMPARE(f.dialog->requests[0].filter, QStringLiteral("Adobe PDF Documents (*.pdf)"));
    // Cancelled: nothing written, nothing shown, the selection as it was.
    QCOMPARE(f.targetFiles(), QStringList());
    QCOMPARE(f.boxes->plain, QStringList());
    QCOMPARE(guitest::selectedRows(f.list()), QList<int>{1});
}

// The fixture's title is "First paper", so none of these names equals the proposal and each goes
// through the rule for typed names: what follows the last dot of the file name gives way to "pdf",
// or ".pdf" is added when there is no dot.
void PaperSaveTest::acceptedNameGivesTheTarget_data() {
    QTest::addColumn<QString>("accepted"); // below the targets folder
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "Results"
                                  << "Results.pdf";
    QTest::newRow("extension of another case") << "Results.PDF"
                                               << "Results.pdf";
    // The last dot is the one after "2", so " Results" is taken for an extension and dropped. The
    // same text stays whole when it is the paper's title, as realDialogSavesUnderTheWholeTitle
    // shows.
    QTest::newRow("text after the last dot replaced") << "Part 2. Results"
                                                      << "Part 2.pdf";
    // Only the file name is searched for a dot; searching the whole path would cut it down to
    // "My.pdf".
    QTest::newRow("dot in a folder name") << "My.Papers/Results"
                                          << "My.Papers/Results.pdf";
    QTest::newRow("Persian") << "مقاله.doc"
                             << "مقاله.pdf";
}

void PaperSaveTest::acceptedNameGivesTheTarget() {
    QFETCH(QString, accepted);
    QFETCH(QString, saved);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Saving does not create folders, so the one used by the "dot in a folder name" row has to
    // exist.
    fs::create_directories(f.targets.root() / "My.Papers");
    f.save(guitest::qtPath(f.target(accepted)));
    QCOMPARE(f.boxes->plain, QStringList());
    // The exact list also shows that no partly written or temporary file stays beside the copy.
    QCOMPARE(f.targetFiles(), QStringList{saved});
    // Built from a C string, which ends at the first NUL, so this comparison needs paper content
    // without one.
    QCOMPARE(guitest::contentOf(f.target(saved)),
             QByteArray(guitest::paperContent(kPaper).c_str()));
    // Nothing was selected before, and pressing the save button must not select the entry.
    QVERIFY(guitest::selectedRows(f.list()).isEmpty());
}

void PaperSaveTest::failuresAreReportedAndDamageNothing_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("accepted");  // below the targets folder; "paper" for the paper
    QTest::addColumn<QStringList>("files"); // below the targets folder afterwards
    QTest::addColumn<QString>("content");   // of the first of them: "paper" or "old"
    QTest::addColumn<QString>("named");     // what the message names; empty for no message
    QTest::newRow("existing target replaced without a question")
        << "existing"
        << "Results" << QStringList{"Results.pdf"} << "paper"
        << "";
    QTest::newRow("read-only target kept") << "read-only target"
                                           << "Results" << QStringList{"Results.pdf"} << "old"
                                           << "Results.pdf";
    QTest::newRow("missing paper: the dialog is still shown") << "missing paper"
                                                              << "Results" << QStringList() << ""
                                                              << "p1.pdf";
    // The message has to name the folder, and the folder must not be created on the way.
    QTest::newRow("folder that does not exist") << ""
                                                << "nowhere/Results" << QStringList() << ""
                                                << "nowhere";
#ifndef _WIN32
    // The message gives the path with a backslash and without its extension. U+2066 and U+2069
    // isolate it as left-to-right text, so that it keeps its order inside the right-to-left
    // sentence.
    QTest::newRow("paper that is a link leading out of the articles folder")
        << "link out"
        << "Results" << QStringList() << ""
        << QStringLiteral("«\u2066oral\\p1\u2069» پرونده‌ای");
#endif
    // The system would stop at the NUL and replace "notes".
    QTest::newRow("a name holding a NUL")
        << "notes" << QStringLiteral("notes") + QChar(u'\0') << QStringList{"notes"} << "old"
        << QStringLiteral("نویسهٔ تهی (NUL)");
    // The answer is the paper's own path, which already ends in ".pdf" and so stays as it is.
    // Nothing is reported, and the last check of the test shows that the paper was not emptied by
    // copying it onto itself.
    QTest::newRow("the paper as its own target") << ""
                                                 << "paper" << QStringList() << ""
                                                 << "";
}

void PaperSaveTest::failuresAreReportedAndDamageNothing() {
    QFETCH(QString, setup);
    QFETCH(QString, accepted);
    QFETCH(QStringList, files);
    QFETCH(QString, content);
    QFETCH(QString, named);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    const std::string old = "old copy";
    // The files are arranged after the window is up, so the list was loaded with the paper in
    // place and the trouble is met only when saving.
    if (setup == "existing" || setup == "read-only target") {
        f.targets.writeFile("Results.pdf", old);
    }
    if (setup == "notes") {
        f.targets.writeFile("notes", old);
    }
    if (setup == "read-only target") {
        makeReadOnly(f.target("Results.pdf"));
    }
    if (setup == "missing paper" || setup == "link out") {
        // Also needed for "link out": create_symlink fails when something already stands at the
        // link's path.
        fs::remove(f.paper());
    }
    if (setup == "link out") {
        // Inside the program folder but outside "articles", so the link leads out of the only
        // folder papers may come from.
        f.folder.writeFile("secret.pdf", "secret");
        fs::create_symlink(f.folder.root() / "secret.pdf", f.paper());
    }
    const fs::path answer = accepted == "paper" ? f.paper() : f.target(accepted);
    f.save(guitest::qtPath(answer));
    // Holds for each row: even when the paper is gone, the dialog comes first and the failure is
    // reported after it.
    QCOMPARE(f.dialog->requests.size(), std::size_t{1});
    if (named.isEmpty()) {
        QCOMPARE(f.boxes->plain, QStringList());
    } else {
        QCOMPARE(f.boxes->plain.size(), 1);
        QVERIFY2(f.boxes->plain[0].contains(named), qPrintable(f.boxes->plain[0]));
        QVERIFY(f.boxes->plain[0].isRightToLeft());
    }
    QCOMPARE(f.targetFiles(), files);
    if (!files.isEmpty()) {
        // The temporary string from paperContent lives until the end of this statement, long
        // enough for QByteArray to copy it.
        const QByteArray expected(content == "old" ? old.c_str()
                                                   : guitest::paperContent(kPaper).c_str());
        QCOMPARE(guitest::contentOf(f.target(files[0])), expected);
    }
    // These two setups removed or replaced the paper themselves; in the others it must be
    // unchanged, whatever became of the copy.
    if (setup != "missing paper" && setup != "link out") {
        QCOMPARE(guitest::contentOf(f.paper()), QByteArray(guitest::paperContent(kPaper).c_str()));
    }
}

// Lets a test data column carry a Gesture. The macro has to stand outside any namespace and before
// the first use of the type.
Q_DECLARE_METATYPE(guitest::Gesture)

void PaperSaveTest::keysAndMenuSaveAsTheButtonDoes_data() {
    QTest::addColumn<guitest::Gesture>("gesture");
    QTest::addColumn<bool>("missing"); // the paper's file removed
    using guitest::Gesture;
    // Four gestures, each with the paper present and with it removed, make eight rows.
    for (const auto& [name, gesture] :
         {std::pair{"Save key", Gesture::SaveKey},
          std::pair{"menu by the mouse", Gesture::MenuByMouse},
          std::pair{"menu key", Gesture::MenuKey}, std::pair{"Shift+F10", Gesture::ShiftF10}}) {
        QTest::addRow("%s", name) << gesture << false;
        QTest::addRow("%s: a missing paper", name) << gesture << true;
    }
}

void PaperSaveTest::keysAndMenuSaveAsTheButtonDoes() {
    QFETCH(guitest::Gesture, gesture);
    QFETCH(bool, missing);
    // The button first, then the gesture, on the same window.
    Fixture f;
    // Key presses need an active window, where the tests that only click make do with an exposed
    // one.
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    if (missing) {
        fs::remove(f.paper());
    }
    // Index 0 holds what the button did and index 1 what the gesture did; the checks at the end
    // compare the two.
    std::vector<app::SaveRequest> requests[2];
    QStringList reports[2];
    QStringList files[2];
    for (const int i : {0, 1}) {
        f.dialog->answer = guitest::qtPath(f.target(QStringLiteral("Results")));
        guitest::actOn(f.list(), 0, i == 0 ? guitest::Gesture::Button : gesture, true);
        // Taking the records out empties them, so the second round holds only its own.
        requests[i] = std::exchange(f.dialog->requests, {});
        reports[i] = std::exchange(f.boxes->plain, {});
        files[i] = f.targetFiles();
        if (!missing) {
            QCOMPARE(guitest::contentOf(f.target(QStringLiteral("Results.pdf"))),
                     QByteArray(guitest::paperContent(kPaper).c_str()));
            // The copy is removed after it was listed and checked. Otherwise the second round
            // would find the first one's copy and pass even if the gesture saved nothing.
            fs::remove(f.target(QStringLiteral("Results.pdf")));
        }
    }
    QCOMPARE(requests[1].size(), std::size_t{1});
    QCOMPARE(requests[1][0].fileName, requests[0][0].fileName);
    QCOMPARE(reports[1], reports[0]);
    QCOMPARE(reports[0].size(), missing ? 1 : 0);
    QCOMPARE(files[1], files[0]);
}

// No entry is clicked here: the focus that arrives by Tab marks the first one, and the key must
// act on it although the mouse chose nothing. Cancelling is enough, since the proposed name
// already tells which entry was meant.
void PaperSaveTest::saveKeyActsOnTheEntryThatTheFocusMarks() {
    Fixture f;
    QApplication::setActiveWindow(f.form.get());
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    guitest::tabIntoTheList(*f.form);
    f.dialog->answer = std::nullopt;
    QTest::keySequence(&f.list(), QKeySequence::Save);
    QCOMPARE(f.dialog->requests.size(), std::size_t{1});
    QCOMPARE(f.dialog->requests[0].fileName, QStringLiteral("First paper"));
}

// The copy takes over the paper's lack of write permission. That makes a second save to the same
// name meet a read-only target, the case that the failure rows set up by hand.
void PaperSaveTest::readOnlyPaperGivesReadOnlyCopy() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    makeReadOnly(f.paper());
    f.save(guitest::qtPath(f.target("Results")));
    QCOMPARE(f.boxes->plain, QStringList());
    QVERIFY(!writable(f.target("Results.pdf")));
    // Saving again over that copy is refused and reported; the copy stays.
    f.save(guitest::qtPath(f.target("Results")));
    // The list was empty after the first save, so this one message comes from the second.
    QCOMPARE(f.boxes->plain.size(), 1);
    QVERIFY2(f.boxes->plain[0].contains("Results.pdf"), qPrintable(f.boxes->plain[0]));
    QCOMPARE(f.targetFiles(), QStringList{"Results.pdf"});
}

void PaperSaveTest::dialogStartsInTheLastFolderOfThisRun() {
    const fs::path documents = home().root() / "Documents";
    // The first round expects the documents folder as the start, the second the home folder,
    // because Documents is then gone. Each round has a window of its own and expects to begin at
    // the start folder again, although the first round saved elsewhere.
    for (const bool withDocuments : {true, false}) {
        if (withDocuments) {
            fs::create_directories(documents);
        } else {
            fs::remove_all(documents);
        }
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        fs::create_directories(f.targets.root() / "a");
        // Requests 0 to 3 are a cancelled save, one accepted in "a", another cancelled one, and a
        // cancelled one on the second entry. A request is recorded before its answer, so the
        // folder chosen in request 1 first shows in request 2.
        f.save(std::nullopt);
        f.save(guitest::qtPath(f.target("a/Results")));
        f.save(std::nullopt);
        guitest::clickAt(f.list(), 1, Spot::SaveButton);
        QCOMPARE(f.dialog->requests.size(), std::size_t{4});
        const QString start = guitest::qtPath(withDocuments ? documents : home().root());
        // Compared as QDir, so that two spellings of one folder, such as with and without a final
        // slash, are equal.
        QCOMPARE(QDir(f.dialog->requests[0].folder), QDir(start));
        QCOMPARE(QDir(f.dialog->requests[1].folder), QDir(start));
        // Cancelling does not forget the folder.
        QCOMPARE(QDir(f.dialog->requests[2].folder), QDir(guitest::qtPath(f.target("a"))));
        QCOMPARE(QDir(f.dialog->requests[3].folder), QDir(guitest::qtPath(f.target("a"))));
        QCOMPARE(f.dialog->requests[3].fileName, QStringLiteral("Second"));
        // A name ".." is a file in that folder, not the folder above it.
        f.save(guitest::qtPath(f.target("a/..")));
        // Asks once more only to learn the folder: it must still be "a", which shows that ".." was
        // not followed when the folder was remembered.
        f.save(std::nullopt);
        QCOMPARE(f.dialog->requests.size(), std::size_t{6});
        QCOMPARE(QDir(f.dialog->requests[5].folder), QDir(guitest::qtPath(f.target("a"))));
        // The typed name ".." has its last dot at the end with nothing after it. The part before
        // that dot, ".", gets ".pdf" and becomes "..pdf".
        QCOMPARE(f.targetFiles(), (QStringList{"a/..pdf", "a/Results.pdf"}));
        QCOMPARE(f.boxes->plain, QStringList());
    }
}

namespace {

// Answers the real dialog while it lives, as a user would: once the dialog shows, `typed`
// (when given) replaces the name in its name field and Return is pressed; a question box is
// answered Yes. It records what the name field showed first, the accept button's label ("" while
// it is disabled) and whether a question came.
class RealDialogAnswerer {
public:
    // Must be created before the dialog opens: the call that opens it returns only when it closes,
    // and meanwhile the dialog's own event loop runs this timer.
    explicit RealDialogAnswerer(std::optional<QString> typed = std::nullopt)
        : m_typed(std::move(typed)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(20);
    }

    QString shown;
    QString button;
    bool asked = false;

private:
    void tick() {
        // 250 ticks of 20 ms are the five seconds, counted from construction and not from when the
        // dialog shows. After that each tick only rejects whatever dialog is still open.
        if (++m_ticks > 250) {
            // Still open after five seconds: give up rather than hang.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
            return;
        }
        // Looked for first and on each tick, even after Return was pressed: an overwrite question
        // opens on top of the file dialog and would otherwise hold it open.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
                return;
            }
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // "fileNameEdit" is the object name inside Qt's own file dialog. A native dialog has no
        // such child, so this works only because the program's dialog does not use the native one.
        auto* name =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name == nullptr || m_pressed) {
            return;
        }
        // Set before Return is sent, so a later tick that still finds the dialog open does not
        // type or press again.
        m_pressed = true;
        // Read before the typed text replaces it, so it is the proposal as the dialog displayed
        // it.
        shown = name->text();
        if (m_typed) {
            name->setText(*m_typed);
        }
        const auto* buttons = dialog->findChild<QDialogButtonBox*>();
        const QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        // Read after the typed text is in place, so it tells whether the dialog accepts the name
        // that is about to be confirmed.
        button = save && save->isEnabled() ? save->text() : QString();
        // Pressed from its own timer: an overwrite question would run inside the press.
        QTimer::singleShot(0, name, [name] { QTest::keyClick(name, Qt::Key_Return); });
    }

    std::optional<QString> m_typed;
    QTimer m_timer;
    int m_ticks = 0;
    bool m_pressed = false;
};

// The real dialog over `folder` proposing `proposed`, answered; the accepted path.
std::optional<QString> askRealDialog(const QString& folder, const QString& proposed) {
    // Goes straight to the platform dialog without a window, so nothing is copied and only the
    // accepted path comes back. The caller needs a living RealDialogAnswerer, or nobody closes the
    // dialog.
    return app::PlatformSaveDialog().ask(
        nullptr, {folder, proposed, QStringLiteral("Adobe PDF Documents (*.pdf)")});
}

} // namespace

void PaperSaveTest::realDialogAsksNoOverwriteQuestion() {
    testsupport::ProgramFolder targets;
    targets.writeFile("Results.pdf", "old");
    const QString folder = guitest::qtPath(targets.root());
    // Types the name of the file that exists, where a save dialog would usually ask before
    // replacing it.
    RealDialogAnswerer answer(QStringLiteral("Results.pdf"));
    const std::optional<QString> accepted =
        askRealDialog(folder, QStringLiteral("Part 2. Results"));
    QCOMPARE(answer.shown, QStringLiteral("Part 2. Results"));
    QVERIFY(!answer.asked);
    QVERIFY(accepted.has_value());
    QCOMPARE(QFileInfo(*accepted), QFileInfo(folder + QStringLiteral("/Results.pdf")));
}

// Names that Qt's file dialog would normally interpret: quotes separate several names, a leading
// tilde means a home folder, dots lead to this folder or the one above, and an existing folder's
// name opens it. Here each must come back as a plain file name.
void PaperSaveTest::realDialogAcceptsTheProposedNameWhole_data() {
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("typed"); // what the user typed instead; empty for nothing
    QTest::newRow("quotes") << "طراحی سامانه \"هوشمند\" مدیریت انرژی"
                            << "";
    QTest::newRow("one quote") << "The \"quoted\" part and \"the rest"
                               << "";
    QTest::newRow("a lone tilde") << "~"
                                  << "";
    QTest::newRow("a tilde and a user's name") << "~root"
                                               << "";
    QTest::newRow("a leading space") << " Results"
                                     << "";
    QTest::newRow("a trailing space") << "Results "
                                      << "";
    QTest::newRow("three dots") << "..."
                                << "";
    QTest::newRow("two dots") << ".."
                              << "";
    QTest::newRow("one dot") << "."
                             << "";
    QTest::newRow("the name of a folder there") << "Sub"
                                                << "";
    QTest::newRow("quotes typed by the user") << "Results"
                                              << "A \"typed\" name";
}

void PaperSaveTest::realDialogAcceptsTheProposedNameWhole() {
    QFETCH(QString, proposed);
    QFETCH(QString, typed);
    testsupport::ProgramFolder targets;
    // Needed by the row whose proposed name is also the name of a folder there.
    fs::create_directories(targets.root() / "Sub");
    const QString folder = guitest::qtPath(targets.root());
    RealDialogAnswerer answer(typed.isEmpty() ? std::nullopt : std::optional(typed));
    const std::optional<QString> accepted = askRealDialog(folder, proposed);
    QCOMPARE(answer.shown, proposed);
    // The recorded label is empty while the button is disabled, so this also shows that Save was
    // enabled for the name.
    QCOMPARE(answer.button, QCoreApplication::translate("QFileDialog", "&Save"));
    QVERIFY(accepted.has_value());
    // Compared as text, because a comparison of files or folders could resolve "." and "..", and
    // the name has to arrive exactly as written. No extension is added at this stage.
    QCOMPARE(*accepted, QDir(folder).absolutePath() + u'/' + (typed.isEmpty() ? proposed : typed));
}

// A name equal to the proposed title is kept whole and given ".pdf"; any other goes through the
// rule for typed names, which replaces what follows the last dot.
void PaperSaveTest::realDialogSavesUnderTheWholeTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed"); // what the user typed instead; empty for nothing
    QTest::addColumn<QString>("saved"); // in the documents folder
    const auto row = [](const char* name, const char* title, const char* typed, const char* saved) {
        QTest::newRow(name) << QString::fromUtf8(title) << QString::fromUtf8(typed)
                            << QString::fromUtf8(saved);
    };
    row("quotes", "طراحی سامانه \"هوشمند\" مدیریت انرژی", "",
        "طراحی سامانه \"هوشمند\" مدیریت انرژی.pdf");
    row("a lone tilde", "~", "", "~.pdf");
    // Both dots belong to the title, so ".." and ".pdf" make "...pdf"; typed under another title,
    // the same name gives "..pdf".
    row("two dots", "..", "", "...pdf");
    // By the rule for typed names this would be cut at the dot in "2.0" and saved as "Version
    // 2.pdf".
    row("a version number", "Version 2.0 of the Velmora Corpus", "",
        "Version 2.0 of the Velmora Corpus.pdf");
    row("a full stop", "Part 2. Methods", "", "Part 2. Methods.pdf");
    // Together with the row above: cut at the full stop, both titles would end up as "Part 2.pdf"
    // and the second copy would replace the first.
    row("another after the same full stop", "Part 2. Results", "", "Part 2. Results.pdf");
    // The ending is already there and is not added a second time.
    row("ending in .pdf", "Results.pdf", "", "Results.pdf");
    row("typed with a full stop", "Part 2. Methods", "Part 2. Results", "Part 2.pdf");
    row("typed with another extension", "Part 2. Methods", "copy2.txt", "copy2.pdf");
    // What counts is the text and not whether the user touched the field: typing the title again
    // gives the same name as leaving it.
    row("typed as the title", "Version 2.0", "Version 2.0", "Version 2.0.pdf");
}

void PaperSaveTest::realDialogSavesUnderTheWholeTitle() {
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    const fs::path documents = home().root() / "Documents";
    // A new window starts its dialog in the documents folder, which an earlier test may have
    // removed.
    fs::create_directories(documents);
    Fixture f(title.toStdU16String());
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Takes away the answering dialog that the fixture installed, so the click opens the real one.
    // From here on `f.dialog` must not be used.
    app::SaveDialog::install(nullptr);
    RealDialogAnswerer answer(typed.isEmpty() ? std::nullopt : std::optional(typed));
    // Returns only after the answerer has closed the dialog and the copy has been made or refused.
    guitest::clickAt(f.list(), 0, Spot::SaveButton);
    QCOMPARE(answer.shown, title);
    QCOMPARE(f.boxes->plain, QStringList());
    const fs::path target = documents / app::toFsPath(saved);
    QCOMPARE(guitest::contentOf(target), QByteArray(guitest::paperContent(kPaper).c_str()));
    // Nothing else was written there.
    QCOMPARE(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
    // The next row counts the files in this shared folder and expects to find only its own.
    fs::remove(target);
}

void PaperSaveTest::realDialogKeepsThePlatformLook() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    // Only builds the dialog, without running it, so its settings can be read without an answerer.
    const std::unique_ptr<QFileDialog> dialog =
        app::PlatformSaveDialog::create({guitest::qtPath(f.targets.root()), QStringLiteral("Title"),
                                         QStringLiteral("Adobe PDF Documents (*.pdf)")});
    // A widget takes over the style sheet of its parent, so the dialog is made without one.
    QVERIFY(dialog->parentWidget() == nullptr);
    // The other tests find the name field and the buttons as child widgets, which a native dialog
    // does not offer.
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // With a default suffix Qt would complete the name itself, and the program could no longer
    // tell what the user had accepted.
    QCOMPARE(dialog->defaultSuffix(), QString());
    QCOMPARE(QDir(dialog->directory()), QDir(guitest::qtPath(f.targets.root())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types != nullptr);
    QCOMPARE(types->count(), 1);
    // The list shows the filter's name without its "(*.pdf)" pattern.
    QCOMPARE(types->itemText(0), QStringLiteral("Adobe PDF Documents"));
    // Neither the dialog nor any of its parts takes a style sheet from the window.
    QVERIFY(dialog->styleSheet().isEmpty());
    for (const QWidget* part : dialog->findChildren<QWidget*>()) {
        QVERIFY2(part->styleSheet().isEmpty(), qPrintable(part->objectName()));
    }
    QCOMPARE(dialog->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));
}

// The dialog refuses (its Save disabled, nothing said) a name longer than the folder's limit.
void PaperSaveTest::realDialogTakesTheProposalOfALongTitle() {
    testsupport::ProgramFolder targets;
    // Uses the program's own shortening on a title of 100000 characters, so the test ties its
    // limit to what the real dialog accepts in this folder.
    const QString proposed =
        QString::fromStdU16String(papers::proposedFileName(std::u16string(100000, u'x')));
    const std::unique_ptr<QFileDialog> dialog = app::PlatformSaveDialog::create(
        {guitest::qtPath(targets.root()), proposed, QStringLiteral("Adobe PDF Documents (*.pdf)")});
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons != nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    QVERIFY(save != nullptr);
    // Retried for a while, because the button's state may settle only after the dialog has been
    // shown.
    QTRY_VERIFY(save->isEnabled());
}

// The environment is set before the application is created, so no standard folder is looked up
// with the real user's values. XDG_CONFIG_HOME matters as well: on Linux a user-dirs.dirs file
// found there can place the documents folder somewhere other than ~/Documents.
int main(int argc, char* argv[]) {
    // The user's home and configuration belong to the test, so the documents folder is known.
    qputenv("HOME", QFile::encodeName(guitest::qtPath(home().root())));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(guitest::qtPath(home().root() / ".config")));
    app::Application application(argc, argv);
    PaperSaveTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PaperSaveTest.moc"
