// Qt's own texts in the user's language, and the direction of the boxes that show the
// program's messages.
#include "ProgramFolder.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/MessageBoxes.h"
#include "app/SaveDialog.h"
#include "app/SearchField.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

const QLocale kPersian(QLocale::Persian, QLocale::Iran);

// Where the program finds Qt's translations: the Windows program has them compiled in.
QString qtTranslationsFolder() {
#ifdef _WIN32
    return QStringLiteral(":/qt-translations");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

bool persianTranslationInstalled() {
    return QFileInfo::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_fa.qm"));
}

// Qt's Persian for a text of its own, read from the translation file itself.
QString persianOf(const char* context, const char* text) {
    QTranslator translator;
    if (!translator.load(kPersian, QStringLiteral("qtbase"), QStringLiteral("_"),
                         qtTranslationsFolder())) {
        return {};
    }
    return translator.translate(context, text);
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plainBoxTakesItsTextsDirection();
    void qtTextsFollowAPersianDesktop();
};

void TranslationTest::plainBoxTakesItsTextsDirection() {
    const auto persian =
        app::plainBox(QStringLiteral("پروندهٔ مقاله «\u2066/tmp/p1.pdf\u2069» وجود ندارد."));
    QCOMPARE(persian->layoutDirection(), Qt::RightToLeft);
    // The provider's English messages stay as the desktop lays them out.
    const auto english = app::plainBox(QStringLiteral("ADOQuery1: Field 'Title' not found."));
    QCOMPARE(english->layoutDirection(), QGuiApplication::layoutDirection());
    QCOMPARE(english->text(), QStringLiteral("ADOQuery1: Field 'Title' not found."));
}

void TranslationTest::qtTextsFollowAPersianDesktop() {
    if (!persianTranslationInstalled()) {
        QSKIP("Qt's Persian translation is not installed here");
    }
    const QString ok = persianOf("QPlatformTheme", "OK");
    const QString saveAs = persianOf("QFileDialog", "Save As");
    const QString undo = persianOf("QLineEdit", "&Undo");
    for (const QString& text : {ok, saveAs, undo}) {
        QVERIFY(!text.isEmpty());
        QVERIFY2(text.isRightToLeft(), qPrintable(text));
    }

    QTranslator* translator = app::Application::installQtTranslation(kPersian);
    QVERIFY(translator != nullptr);
    const auto restore = qScopeGuard([translator] {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    });
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    // The boxes: Persian buttons, laid out from the right, whatever language the text is in.
    const auto box = app::plainBox(QStringLiteral("ADOQuery1: Field 'Title' not found."));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), ok);
    QCOMPARE(box->layoutDirection(), Qt::RightToLeft);

    // The save dialog.
    app::SaveRequest request;
    request.folder = QDir::tempPath();
    request.fileName = QStringLiteral("p1.pdf");
    request.filter = QStringLiteral("Adobe PDF Documents (*.pdf)");
    const auto dialog = app::PlatformSaveDialog::create(request);
    QCOMPARE(dialog->windowTitle(), saveAs);
    QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);

    // The search field's menu, while the field keeps the window's direction.
    testsupport::ProgramFolder folder;
    folder.writeArticles({{std::int64_t{1}, u"First", u"A", std::int64_t{10}, false, u"p1"}});
    app::MainWindow form(QString::fromStdString(folder.path()));
    QCOMPARE(form.layoutDirection(), Qt::LeftToRight);
    auto* field = form.findChild<app::SearchField*>();
    QVERIFY(field != nullptr);
    QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                field->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(field, &menuEvent);
    auto* menu = field->findChild<QMenu*>();
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->layoutDirection(), Qt::RightToLeft);
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    QVERIFY2(texts.join(u'|').contains(undo), qPrintable(texts.join(u'|')));
    menu->close();
}

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
