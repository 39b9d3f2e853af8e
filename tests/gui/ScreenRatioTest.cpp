// The window's pictures on screens of different device pixel ratios: rendered anew for the
// screen the window moves to, each kind still one picture shared by its holder and every entry.
// The offscreen platform is given two screens side by side, of ratio 1 and 2.

#include "ProgramFolder.h"

#include "app/Application.h"
#include "app/ArticleListModel.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>
#include <QWindow>

#include <memory>

using app::ArticleListModel;

namespace {

struct Fixture {
    testsupport::ProgramFolder folder;
    std::unique_ptr<app::MainWindow> form;

    Fixture() {
        folder.writeArticles({
            {std::int64_t{1}, u"Alpha", u"A", std::int64_t{1}, true, u"a"},
            {std::int64_t{2}, u"Beta", u"B", std::int64_t{2}, false, u"b"},
        });
        form = std::make_unique<app::MainWindow>(QString::fromStdString(folder.path()));
    }
    const QPixmap& picture(const char* holder) const {
        return form->findChild<app::PictureBox*>(QLatin1String(holder))->picture();
    }
    QPixmap entryPicture(int row, int role) const {
        return form->articles().data(form->articles().index(row), role).value<QPixmap>();
    }
};

QScreen* screenOfRatio(qreal ratio) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == ratio) {
            return screen;
        }
    }
    return nullptr;
}

} // namespace

class ScreenRatioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picturesFollowTheScreensRatio();
};

void ScreenRatioTest::picturesFollowTheScreensRatio() {
    QScreen* single = screenOfRatio(1);
    QScreen* twice = screenOfRatio(2);
    QScreen* half = screenOfRatio(1.5); // Windows' 150 %
    QVERIFY(single != nullptr && twice != nullptr && half != nullptr);
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QWindow* window = f.form->windowHandle();
    QVERIFY(window != nullptr);
    struct Kind {
        const char* holder;
        QSize logical;
        int role; // the entries' role showing it, or 0
    };
    const Kind kinds[] = {
        {"Image1", QSize(651, 60), 0},
        {"Image2", QSize(48, 57), ArticleListModel::EntryPictureRole},
        {"Image4", QSize(48, 48), ArticleListModel::OpenPictureRole},
        {"Image5", QSize(48, 48), ArticleListModel::SavePictureRole},
    };
    // Back again too: the pictures are rendered for the screen the window is on now.
    for (QScreen* screen : {single, twice, half, single}) {
        window->setScreen(screen);
        const qreal ratio = screen->devicePixelRatio();
        QTRY_COMPARE(f.form->devicePixelRatioF(), ratio);
        QTRY_COMPARE(f.picture("Image4").devicePixelRatio(), ratio);
        for (const Kind& kind : kinds) {
            const QPixmap& held = f.picture(kind.holder);
            QCOMPARE(held.devicePixelRatio(), ratio);
            QCOMPARE(held.size(), kind.logical * ratio);
            if (kind.role != 0) {
                for (const int row : {0, 1}) {
                    QCOMPARE(f.entryPicture(row, kind.role).cacheKey(), held.cacheKey());
                }
            }
        }
    }
}

int main(int argc, char* argv[]) {
    // In the current folder, and named relative to it: the platform's options are split at
    // colons, which a Windows drive letter would bring in.
    QTemporaryFile screens(QStringLiteral("screens-XXXXXX.json"));
    if (!screens.open() || screens.write(R"({"screens": [
            {"name": "single", "x": 0, "y": 0, "width": 1280, "height": 800, "dpr": 1},
            {"name": "twice", "x": 1280, "y": 0, "width": 1280, "height": 800, "dpr": 2},
            {"name": "half", "x": 2560, "y": 0, "width": 1280, "height": 800, "dpr": 1.5}]})") <
                               0) {
        return 1;
    }
    screens.close();
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" +
                QFile::encodeName(QDir::current().relativeFilePath(screens.fileName())));
    app::Application application(argc, argv);
    ScreenRatioTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenRatioTest.moc"
