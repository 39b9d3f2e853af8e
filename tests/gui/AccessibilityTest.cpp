// The window as assistive technology sees it in process: each entry one sentence with its
// place in the list, its buttons as actions that do what the buttons do, and the field and the
// boxes by their labels. The list's reports reach only a platform with a bridge: the end-to-end
// test under AT-SPI follows them.

#include "GuiTestSupport.h"
#include "PaperTestSupport.h"

#include "app/SaveDialog.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>

#include <memory>
#include <optional>
#include <vector>

using app::MainWindow;

namespace {

QString folderOf(const testsupport::ProgramFolder& folder) {
    return QString::fromStdString(folder.path());
}

// Three articles; only the first one's paper is there.
std::unique_ptr<testsupport::ProgramFolder> threeArticles() {
    auto folder = std::make_unique<testsupport::ProgramFolder>();
    folder->writeArticles({
        {std::int64_t{1}, u"First", u"A", std::int64_t{10}, false, u"p1"},
        {std::int64_t{2}, u"Second\nline", u"B", std::int64_t{20}, true, u"p2"},
        {std::int64_t{3}, u"Third", u"C", std::int64_t{30}, true, u"p3"},
    });
    folder->writeFile("articles/poster/p1.pdf", guitest::paperContent("p1"));
    return folder;
}

class RecordingDialog : public app::SaveDialog {
public:
    std::optional<QString> ask(QWidget*, const app::SaveRequest& request) override {
        fileNames.push_back(request.fileName);
        return std::nullopt;
    }
    std::vector<QString> fileNames;
};

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesReadAsOneSentence();
    void actionsDoWhatTheButtonsDo();
    void fieldAndBoxesByTheirLabels();
};

void AccessibilityTest::entriesReadAsOneSentence() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&form.articleList());
    QVERIFY(list != nullptr);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 3);
    const QString authors = QStringLiteral("نویسندگان: ");
    const QStringList listed = {
        "First، " + authors + QStringLiteral("A، نوع ارائه: پوستر، تعداد صفحات: 10، ۱ از ۳"),
        "Second line، " + authors + QStringLiteral("B، نوع ارائه: شفاهی، تعداد صفحات: 20، ۲ از ۳"),
        "Third، " + authors + QStringLiteral("C، نوع ارائه: شفاهی، تعداد صفحات: 30، ۳ از ۳"),
    };
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* entry = list->child(row);
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->role(), QAccessible::ListItem);
        QCOMPARE(entry->text(QAccessible::Name), listed[row]);
        QCOMPARE(list->indexOfChild(entry), row);
        QCOMPARE(entry->parent(), list);
    }
    QAccessibleInterface* before = list->child(0);

    // A search's entries have no kind in their details line: it comes from the paper's folder.
    form.findChild<QLineEdit*>(QStringLiteral("ClearingEdit1"))->setText(QStringLiteral("hir"));
    QCOMPARE(list->childCount(), 1);
    QVERIFY(!before->isValid());
    QCOMPARE(list->child(0)->text(QAccessible::Name),
             "Third، " + authors + QStringLiteral("C، نوع ارائه: شفاهی، تعداد صفحات: 30، ۱ از ۱"));
    QVERIFY(list->child(1) == nullptr);
}

void AccessibilityTest::actionsDoWhatTheButtonsDo() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    guitest::AnsweredBoxes boxes;
    auto installed = std::make_unique<RecordingDialog>();
    RecordingDialog* dialog = installed.get();
    app::SaveDialog::install(std::move(installed));
    const auto uninstall = qScopeGuard([] { app::SaveDialog::install(nullptr); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const app::ArticleListView& view = form.articleList();
    QAccessibleInterface* entry =
        QAccessible::queryAccessibleInterface(&form.articleList())->child(1);
    QAccessibleActionInterface* actions = entry->actionInterface();
    QVERIFY(actions != nullptr);
    const QStringList names = {QStringLiteral("نمایش مقاله"), QStringLiteral("ذخیره نسخه"),
                               QStringLiteral("منوی مقاله")};
    QCOMPARE(actions->actionNames(), names);
    // Each with the keys that do the same for the selected entry.
    const QList<QStringList> keys = {{QStringLiteral("Return")},
                                     {QStringLiteral("Ctrl+S")},
                                     {QStringLiteral("Menu"), QStringLiteral("Shift+F10")}};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(actions->keyBindingsForAction(names[i]), keys[i]);
    }

    // The missing paper's report, as its open button gives it; the action runs after the call.
    guitest::clickAt(view, 1, guitest::Spot::OpenButton);
    QCOMPARE(boxes->plain.size(), 1);
    actions->doAction(names[0]);
    QCOMPARE(boxes->plain.size(), 1);
    QTRY_COMPARE(boxes->plain.size(), 2);
    QCOMPARE(boxes->plain[1], boxes->plain[0]);

    actions->doAction(names[1]);
    QTRY_COMPARE(dialog->fileNames.size(), std::size_t{1});
    guitest::clickAt(view, 1, guitest::Spot::SaveButton);
    QCOMPARE(dialog->fileNames.size(), std::size_t{2});
    QCOMPARE(dialog->fileNames[0], dialog->fileNames[1]);

    // An action asked for an entry the list has since lost does nothing.
    actions->doAction(names[0]);
    form.articles().clear();
    QTest::qWait(50);
    QCOMPARE(boxes->plain.size(), 2);
}

void AccessibilityTest::fieldAndBoxesByTheirLabels() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    const struct {
        const char* object;
        QString name;
    } cases[] = {
        {"ClearingEdit1", QStringLiteral("جستجو")},
        {"CheckBox_Title", QStringLiteral("عنوان")},
        {"CheckBox_Authors", QStringLiteral("مولفین")},
        {"CheckBox_Tags", QStringLiteral("کلمات کلیدی")},
    };
    for (const auto& c : cases) {
        auto* widget = form.findChild<QWidget*>(QLatin1String(c.object));
        QVERIFY2(widget != nullptr, c.object);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), c.name);
    }
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
