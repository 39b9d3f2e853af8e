// The main window built from a temporary program folder: its layout, caption, focus order,
// the start-up listing, and how errors reach the user.

#include "GuiTestSupport.h"

#include "ProgramFolder.h"
#include "app/Application.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/PaperCount.h"
#include "catalogue/Catalogue.h"
#include "textindex/TextIndex.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <utility>

using app::ArticleListModel;
using app::MainWindow;

namespace {

const QString kCaption = QStringLiteral("Velmora| مقالههای  پذیرفته شده");

QString folderOf(const testsupport::ProgramFolder& folder) {
    return QString::fromStdString(folder.path());
}

// A program folder with three articles, stored out of id order.
std::unique_ptr<testsupport::ProgramFolder> threeArticles() {
    auto folder = std::make_unique<testsupport::ProgramFolder>();
    folder->writeArticles({
        {std::int64_t{3}, u"Third", u"C", std::int64_t{30}, true, u"p3"},
        {std::int64_t{1}, u"First", u"A", std::int64_t{10}, false, u"p1"},
        {std::int64_t{2}, u"Second", u"B", std::int64_t{20}, true, u"p2"},
    });
    return folder;
}

QRect inWindow(const MainWindow& form, const char* name) {
    const auto* widget = form.findChild<QWidget*>(QLatin1String(name));
    if (widget == nullptr) {
        return {};
    }
    return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
}

// An error that escapes the handling of an event, as a handler's would.
class ThrowingObject : public QObject {
public:
    explicit ThrowingObject(std::exception_ptr error) : m_error(std::move(error)) {}
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            std::rethrow_exception(m_error);
        }
        return QObject::event(e);
    }

private:
    std::exception_ptr m_error;
};

std::exception_ptr nested(const char* outer, const char* inner) {
    try {
        try {
            throw std::runtime_error(inner);
        } catch (...) {
            std::throw_with_nested(std::runtime_error(outer));
        }
    } catch (...) {
        return std::current_exception();
    }
}

std::exception_ptr plain(const char* message) {
    return std::make_exception_ptr(std::runtime_error(message));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionAndClientSize();
    void layoutAtEveryWidth_data();
    void layoutAtEveryWidth();
    void theSmallestWindowKeepsTheSearchBar_data();
    void theSmallestWindowKeepsTheSearchBar();
    void countReadsAsTheLocaleWritesNumbers_data();
    void countReadsAsTheLocaleWritesNumbers();
    void pictureHoldersAndTagsBoxStayHidden();
    void searchLabelIsWhite();
    void tabSkipsTheTagsBox();
    void keyboardFocusIsMarked_data();
    void keyboardFocusIsMarked();
    void startupListingInIdOrder();
    void startupFailureShowsTheErrorBoxOnly_data();
    void startupFailureShowsTheErrorBoxOnly();
    void programFolderIsTheExecutablesFolder_data();
    void programFolderIsTheExecutablesFolder();
    void startupErrorTextEndsInOneFullStop_data();
    void startupErrorTextEndsInOneFullStop();
    void startupBoxNamesEachErrorKind();
    void handlerErrorReachesThePlainBox_data();
    void handlerErrorReachesThePlainBox();
    void boxesKeepThePlatformLook_data();
    void boxesKeepThePlatformLook();
    void plainBoxBelongsToTheWindowAlsoBeforeItIsActive();
};

void MainWindowTest::captionAndClientSize() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    QVERIFY(!form.isVisible()); // the load ran while it was hidden
    QCOMPARE(form.articles().rowCount(), 3);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowHandle()->title(), kCaption);
    QCOMPARE(form.size(), QSize(1000, 600));
}

void MainWindowTest::layoutAtEveryWidth_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QRect>("place");
    const QSize design(1000, 600);
    QTest::newRow("banner strip") << design << QByteArray("Layout2") << QRect(0, 0, 1000, 60);
    QTest::newRow("banner") << design << QByteArray("Image1") << QRect(349, 0, 651, 60);
    QTest::newRow("search bar") << design << QByteArray("Layout3") << QRect(0, 60, 1000, 40);
    QTest::newRow("label") << design << QByteArray("Text3") << QRect(950, 60, 50, 40);
    QTest::newRow("field") << design << QByteArray("ClearingEdit1") << QRect(677, 68, 273, 24);
    QTest::newRow("title box") << design << QByteArray("CheckBox_Title") << QRect(603, 60, 64, 40);
    QTest::newRow("authors box") << design << QByteArray("CheckBox_Authors")
                                 << QRect(539, 60, 64, 40);
    QTest::newRow("list area") << design << QByteArray("Layout1") << QRect(0, 100, 1000, 500);
    QTest::newRow("list") << design << QByteArray("ListBox_Articles") << QRect(0, 100, 1000, 500);
    // Narrower than the banner: it is cut at its left, the bar's controls keep their sizes.
    const QSize narrow(500, 400);
    QTest::newRow("narrow banner") << narrow << QByteArray("Image1") << QRect(-151, 0, 651, 60);
    QTest::newRow("narrow label") << narrow << QByteArray("Text3") << QRect(450, 60, 50, 40);
    QTest::newRow("narrow field") << narrow << QByteArray("ClearingEdit1")
                                  << QRect(177, 68, 273, 24);
    QTest::newRow("narrow authors box")
        << narrow << QByteArray("CheckBox_Authors") << QRect(39, 60, 64, 40);
    QTest::newRow("narrow list") << narrow << QByteArray("ListBox_Articles")
                                 << QRect(0, 100, 500, 300);
    const QSize wide(1300, 800);
    QTest::newRow("wide banner") << wide << QByteArray("Image1") << QRect(649, 0, 651, 60);
    QTest::newRow("wide title box")
        << wide << QByteArray("CheckBox_Title") << QRect(903, 60, 64, 40);
    QTest::newRow("wide list") << wide << QByteArray("ListBox_Articles")
                               << QRect(0, 100, 1300, 700);
}

void MainWindowTest::layoutAtEveryWidth() {
    QFETCH(QSize, client);
    QFETCH(QByteArray, name);
    QFETCH(QRect, place);
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(client);
    QTRY_COMPARE(form.size(), client);
    QCOMPARE(inWindow(form, name.constData()), place);
}

// Made as small as it goes, the window still shows every control of the search bar whole, and an
// entry of the list; the count is shown whole or not at all, and comes back with the room.
void MainWindowTest::theSmallestWindowKeepsTheSearchBar_data() {
    QTest::addColumn<bool>("withIndex");
    QTest::newRow("without an index of the papers' text") << false;
    QTest::newRow("with the paper text box") << true;
}

void MainWindowTest::theSmallestWindowKeepsTheSearchBar() {
    QFETCH(bool, withIndex);
    const auto folder = threeArticles();
    if (withIndex) {
        textindex::IndexWriter writer(textindex::indexPath(folder->root()));
        writer.add(1, u"poster\\p1", u"text");
        writer.commit();
    }
    MainWindow form(folderOf(*folder));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto* count = form.findChild<QLabel*>(QStringLiteral("Label_PaperCount"));
    QVERIFY(count != nullptr);
    QCOMPARE(count->text(), QStringLiteral("۳ مقاله"));
    const auto* paperText = form.findChild<QWidget*>(QStringLiteral("CheckBox_PaperText"));
    QVERIFY(paperText != nullptr);
    QCOMPARE(paperText->isVisible(), withIndex);
    form.resize(100, 50);
    QTRY_COMPARE(form.size(), form.minimumSize());
    for (const char* control :
         {"Text3", "ClearingEdit1", "CheckBox_Title", "CheckBox_Authors", "CheckBox_PaperText"}) {
        const QRect place = inWindow(form, control);
        if (control == QByteArrayView("CheckBox_PaperText") && !withIndex) {
            continue;
        }
        QVERIFY2(!place.isEmpty() && form.rect().contains(place), control);
    }
    const app::ArticleListView& list = form.articleList();
    const QRect firstEntry = list.visualRect(form.articles().index(0));
    QVERIFY(list.viewport()->rect().contains(firstEntry));
    QVERIFY(count->text().isEmpty() || count->width() >= count->sizeHint().width());
    form.resize(1000, 600);
    QTRY_COMPARE(form.size(), QSize(1000, 600));
    QCOMPARE(count->text(), QStringLiteral("۳ مقاله"));
    QVERIFY(count->width() >= count->sizeHint().width());
}

void MainWindowTest::countReadsAsTheLocaleWritesNumbers_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("count");
    QTest::newRow("one figure") << 3 << 3 << QStringLiteral("۳ مقاله");
    QTest::newRow("thousands") << 50000 << 50000 << QStringLiteral("۵۰٬۰۰۰ مقاله");
    QTest::newRow("millions, of thousands")
        << 1234 << 1234567 << QStringLiteral("۱٬۲۳۴ مقاله از ۱٬۲۳۴٬۵۶۷");
    QTest::newRow("none of three digits") << 0 << 999 << QStringLiteral("۰ مقاله از ۹۹۹");
}

void MainWindowTest::countReadsAsTheLocaleWritesNumbers() {
    QFETCH(int, shown);
    QFETCH(int, total);
    QFETCH(QString, count);
    QCOMPARE(app::paperCountText(shown, total), count);
}

void MainWindowTest::pictureHoldersAndTagsBoxStayHidden() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char* name : {"Image2", "Image4", "Image5", "CheckBox_Tags"}) {
        const auto* widget = form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget != nullptr && !widget->isVisible(), name);
    }
    QVERIFY(form.findChild<QWidget*>(QStringLiteral("Image1"))->isVisible());
    // The list keeps its holder when its entries are replaced.
    form.articles().clear();
    QVERIFY(form.articleList().findChild<QWidget*>(QStringLiteral("Image5")) != nullptr);
}

void MainWindowTest::searchLabelIsWhite() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* label = form.findChild<QLabel*>(QStringLiteral("Text3"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), QStringLiteral("جستجو"));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment() & Qt::AlignCenter, Qt::AlignCenter);
    const QImage image =
        form.grab(QRect(label->mapTo(&form, QPoint(0, 0)), label->size())).toImage();
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            white += guitest::near(image.pixel(x, y), 0xFFFFFFFF, 8) ? 1 : 0;
        }
    }
    QVERIFY(white > 0);
}

void MainWindowTest::tabSkipsTheTagsBox() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.articleList().setFocus(Qt::OtherFocusReason);
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"CheckBox_Authors", "CheckBox_Title", "ClearingEdit1",
                                 "ListBox_Articles"}));
}

void MainWindowTest::keyboardFocusIsMarked_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before"); // where the Tab that reaches it is pressed
    QTest::newRow("list, no entry selected") << "ListBox_Articles"
                                             << "ClearingEdit1";
    QTest::newRow("authors box") << "CheckBox_Authors"
                                 << "ListBox_Articles";
    QTest::newRow("title box") << "CheckBox_Title"
                               << "CheckBox_Authors";
}

void MainWindowTest::keyboardFocusIsMarked() {
    QFETCH(QString, name);
    QFETCH(QString, before);
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* widget = form.findChild<QWidget*>(name);
    auto* previous = form.findChild<QWidget*>(before);
    QVERIFY(widget != nullptr && previous != nullptr);
    previous->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = widget->grab().toImage();
    // A click's focus shows no mark, as the platform styles do; the keyboard's does.
    widget->setFocus(Qt::MouseFocusReason);
    QCOMPARE(widget->grab().toImage(), unfocused);
    previous->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(previous, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), widget);
    QVERIFY(widget->grab().toImage() != unfocused);
}

void MainWindowTest::startupListingInIdOrder() {
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    const ArticleListModel& model = form.articles();
    const struct {
        int id;
        QString title, authors, details, key;
    } expected[] = {
        {1, "First", QStringLiteral("نویسندگان: ") + "A",
         QStringLiteral(" نوع ارائه : پوستر  :تعداد صفحات") + "10", "poster\\p1"},
        {2, "Second", QStringLiteral("نویسندگان: ") + "B",
         QStringLiteral(" نوع ارائه : شفاهی  :تعداد صفحات") + "20", "oral\\p2"},
        {3, "Third", QStringLiteral("نویسندگان: ") + "C",
         QStringLiteral(" نوع ارائه : شفاهی  :تعداد صفحات") + "30", "oral\\p3"},
    };
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex i = model.index(row);
        QCOMPARE(i.data(ArticleListModel::IdRole).toInt(), expected[row].id);
        QCOMPARE(i.data(ArticleListModel::TitleRole).toString(), expected[row].title);
        QCOMPARE(i.data(ArticleListModel::AuthorsRole).toString(), expected[row].authors);
        QCOMPARE(i.data(ArticleListModel::DetailsRole).toString(), expected[row].details);
        QCOMPARE(i.data(ArticleListModel::PaperKeyRole).toString(), expected[row].key);
        for (int role :
             {int(ArticleListModel::EntryPictureRole), int(ArticleListModel::OpenPictureRole),
              int(ArticleListModel::SavePictureRole)}) {
            QVERIFY(!i.data(role).value<QPixmap>().isNull());
        }
    }

    // Only the second entry lies on the band: the same spot, darker by #20000000.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* viewport = form.articleList().viewport();
    const QImage image = viewport->grab().toImage();
    const auto spot = [&](int row) {
        return image.pixel(form.articleList().visualRect(model.index(row)).topLeft() +
                           QPoint(115, 26));
    };
    const double band = 1.0 - 0x20 / 255.0;
    QVERIFY(std::abs(qRed(spot(1)) - qRed(spot(0)) * band) <= 1.5);
    QCOMPARE(spot(2), spot(0));
}

void MainWindowTest::startupFailureShowsTheErrorBoxOnly_data() {
    QTest::addColumn<QByteArray>("catalogue"); // the bytes of data.mdb; empty for no file
    QTest::newRow("no catalogue") << QByteArray();
    QTest::newRow("not a database") << QByteArray(4096, 'x');
}

void MainWindowTest::startupFailureShowsTheErrorBoxOnly() {
    QFETCH(QByteArray, catalogue);
    testsupport::ProgramFolder folder;
    if (!catalogue.isEmpty()) {
        folder.writeFile("data.mdb", catalogue.toStdString());
    }
    guitest::AnsweredBoxes boxes;
    auto* application = qobject_cast<app::Application*>(qApp);
    QVERIFY(application != nullptr);
    QCOMPARE(application->run(folderOf(folder)), 1);
    QCOMPARE(boxes->startup.size(), 1);
    QVERIFY(boxes->plain.isEmpty());
    const QStringList lines = boxes->startup.front().split(u'\n');
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression first(
        QStringLiteral("^Exception \\S+ in module %1 at [0-9A-F]{8,16}\\.$")
            .arg(QRegularExpression::escape(QFileInfo(qApp->applicationFilePath()).fileName())));
    QVERIFY2(first.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY2(lines[1].size() > 1 && lines[1].endsWith(u'.'), qPrintable(lines[1]));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QVERIFY2(qobject_cast<MainWindow*>(w) == nullptr, "the main window outlived the failure");
    }
}

void MainWindowTest::programFolderIsTheExecutablesFolder_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("folder");
#ifdef _WIN32
    QTest::newRow("drive root") << "E:\\paperdesk.exe"
                                << "E:\\";
    QTest::newRow("drive root, Qt's slash") << "E:/paperdesk.exe"
                                            << "E:\\";
    QTest::newRow("Persian and spaces") << "C:\\دیسک همایش\\paperdesk.exe"
                                        << "C:\\دیسک همایش\\";
    QTest::newRow("dotted folder") << "D:\\a.b\\paperdesk.exe"
                                   << "D:\\a.b\\";
#else
    QTest::newRow("root") << "/paperdesk"
                          << "/";
    QTest::newRow("Persian and spaces") << "/media/دیسک همایش/paperdesk"
                                        << "/media/دیسک همایش/";
    QTest::newRow("dotted folder") << "/mnt/a.b/paperdesk"
                                   << "/mnt/a.b/";
#endif
}

void MainWindowTest::programFolderIsTheExecutablesFolder() {
    QFETCH(QString, executable);
    QFETCH(QString, folder);
    QCOMPARE(app::Application::folderOf(executable), folder);
    // The running executable's, as the system names it, ending in one separator.
    const QString own = app::Application::programFolder();
    QVERIFY(own.endsWith(QDir::separator()));
    QVERIFY(!own.endsWith(QString(2, QDir::separator())));
    QCOMPARE(QFileInfo(own), QFileInfo(QCoreApplication::applicationDirPath()));
}

void MainWindowTest::startupErrorTextEndsInOneFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Not found"
                            << "Not found.";
    QTest::newRow("full stop") << "Not found."
                               << "Not found.";
    QTest::newRow("exclamation mark") << "x!"
                                      << "x!.";
    QTest::newRow("closing parenthesis") << "(x)"
                                         << "(x).";
    QTest::newRow("empty") << ""
                           << "";
}

void MainWindowTest::startupErrorTextEndsInOneFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::startupErrorText("EOleException", "paperdesk", 0x1234abcd, message),
             "Exception EOleException in module paperdesk at 1234ABCD.\n" + shown);
}

void MainWindowTest::startupBoxNamesEachErrorKind() {
    using catalogue::ErrorKind;
    const std::pair<ErrorKind, const char*> names[] = {
        {ErrorKind::File, "EOleException"},
        {ErrorKind::Field, "EDatabaseError"},
        {ErrorKind::Conversion, "EConvertError"},
    };
    for (const auto& [kind, name] : names) {
        QCOMPARE(app::errorKindName(catalogue::Error("m", kind)), QLatin1String(name));
    }
}

void MainWindowTest::handlerErrorReachesThePlainBox_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("shown");
    // A full stop follows a last character whose code lies above that of the full stop.
    QTest::newRow("letter") << plain("Disk error") << "Disk error.";
    QTest::newRow("digit") << plain("code 5") << "code 5.";
    QTest::newRow("colon") << plain("reason:") << "reason:.";
    QTest::newRow("Persian letter") << plain("خطا") << "خطا.";
    QTest::newRow("full stop") << plain("Done.") << "Done.";
    QTest::newRow("exclamation mark") << plain("x!") << "x!";
    QTest::newRow("closing parenthesis") << plain("(x)") << "(x)";
    QTest::newRow("space") << plain("x ") << "x ";
    QTest::newRow("empty") << plain("") << "";
    // The innermost error with a message speaks.
    QTest::newRow("wrapped") << nested("outer", "inner") << "inner.";
    QTest::newRow("wrapped, inner empty") << nested("outer", "") << "outer.";
}

void MainWindowTest::handlerErrorReachesThePlainBox() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, shown);
    guitest::AnsweredBoxes boxes;
    // A handler run by the window, and an error escaping an event's handling altogether; the
    // program goes on after each.
    app::runHandler([&] { std::rethrow_exception(error); });
    ThrowingObject receiver(error);
    QEvent event(QEvent::User);
    QApplication::sendEvent(&receiver, &event);
    QCOMPARE(boxes->plain, QStringList({shown, shown}));
    QVERIFY(boxes->startup.isEmpty());
}

void MainWindowTest::boxesKeepThePlatformLook_data() {
    QTest::addColumn<bool>("startup");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::newRow("plain") << false << QString() << int(QMessageBox::NoIcon);
    QTest::newRow("start-up error") << true << "Application Error" << int(QMessageBox::Critical);
}

void MainWindowTest::boxesKeepThePlatformLook() {
    QFETCH(bool, startup);
    QFETCH(QString, title);
    QFETCH(int, icon);
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QString seenTitle = "unseen";
    int seenIcon = -1;
    int buttons = -1;
    bool parentless = false;
    bool styled = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        buttons = int(box->buttons().size());
        parentless = box->parentWidget() == nullptr;
        styled = !box->styleSheet().isEmpty() || box->autoFillBackground();
        box->button(QMessageBox::Ok)->click();
    });
    if (startup) {
        app::PlatformMessageBoxes().showStartupError("text");
    } else {
        app::PlatformMessageBoxes().showPlain("text");
    }
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(buttons, 1);
    QVERIFY(parentless);
    QVERIFY(!styled);
}

void MainWindowTest::plainBoxBelongsToTheWindowAlsoBeforeItIsActive() {
    // A click handled before the window system has made the window active: the box is still
    // the window's, above it, and centred over it.
    const auto folder = threeArticles();
    MainWindow form(folderOf(*folder));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(nullptr);
    QVERIFY(QApplication::activeWindow() == nullptr);
    const QWindow* owner = nullptr;
    QPoint centre;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        owner = box->windowHandle()->transientParent();
        centre = box->geometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    app::PlatformMessageBoxes().showPlain("text");
    QCOMPARE(owner, form.windowHandle());
    QVERIFY((centre - form.frameGeometry().center()).manhattanLength() <= 2);
}

int main(int argc, char* argv[]) {
    app::Application application(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
