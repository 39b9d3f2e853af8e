#pragma once

#include "GuiTestSupport.h"

#include "ProgramFolder.h"
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/DesktopOpen.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>

namespace guitest {

// Where a gesture lands on the list.
enum class Spot { Title, Authors, Details, Icon, OpenButton, SaveButton, EmptySpace };

inline QPoint spotOf(const app::ArticleListView& list, int row, Spot spot) {
    if (spot == Spot::EmptySpace) {
        const QRect area = list.viewport()->rect();
        return QPoint(area.center().x(), area.bottom() - 4);
    }
    static const char* const names[] = {"Text1st", "Text2nd", "Text3rd", "icon", "key1", "key2"};
    const app::ArticleDelegate& delegate = *list.articleDelegate();
    const int object =
        delegate.entryTemplate().find(QString::fromLatin1(names[static_cast<int>(spot)]));
    return delegate.objectRect(list.visualRect(list.model()->index(row, 0)), object).center();
}

inline void clickAt(const app::ArticleListView& list, int row, Spot spot) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, spotOf(list, row, spot));
}

inline void doubleClickAt(const app::ArticleListView& list, int row, Spot spot) {
    doubleClickAt(list.viewport(), spotOf(list, row, spot));
}

// The selected rows of the list.
inline QList<int> selectedRows(const app::ArticleListView& list) {
    QList<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes()) {
        rows << index.row();
    }
    return rows;
}

// The ways to reach an entry's open or save action: its button, the keys on the selected
// entry, and the entry's context menu from the mouse, the menu key and Shift+F10.
enum class Gesture { Button, ReturnKey, EnterKey, SaveKey, MenuByMouse, MenuKey, ShiftF10 };

// Chooses the item captioned `caption` in the popup menu that opens next.
inline void chooseInNextMenu(const QString& caption) {
    QTimer::singleShot(0, [caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
}

// Runs the open (or with `save` the save) action of the entry in `row` by `gesture`; the
// keyboard gestures first select the entry by a click on its title.
inline void actOn(app::ArticleListView& list, int row, Gesture gesture, bool save) {
    if (gesture == Gesture::Button) {
        clickAt(list, row, save ? Spot::SaveButton : Spot::OpenButton);
        return;
    }
    const QString caption = save ? QStringLiteral("ذخیرهٔ نسخه") : QStringLiteral("نمایش مقاله");
    if (gesture == Gesture::MenuByMouse) {
        const QPoint at = spotOf(list, row, Spot::Title);
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
        chooseInNextMenu(caption);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.viewport(), &event);
        return;
    }
    clickAt(list, row, Spot::Title);
    switch (gesture) {
    case Gesture::ReturnKey:
        QTest::keyClick(&list, Qt::Key_Return);
        break;
    case Gesture::EnterKey:
        QTest::keyClick(&list, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Gesture::SaveKey:
        QTest::keySequence(&list, QKeySequence::Save);
        break;
    case Gesture::MenuKey: {
        // The window system sends the menu key's context menu event to the focus.
        chooseInNextMenu(caption);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(&list, &event);
        break;
    }
    case Gesture::ShiftF10:
        chooseInNextMenu(caption);
        QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
        break;
    default:
        break;
    }
}

// Moves the focus into the list as the keyboard does: Tab from the search field.
inline void tabIntoTheList(app::MainWindow& form) {
    auto* field = form.findChild<QWidget*>(QStringLiteral("ClearingEdit1"));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
}

inline QString qtPath(const std::filesystem::path& path) {
    return app::fromFsPath(path);
}

inline QByteArray contentOf(const std::filesystem::path& file) {
    QFile in(qtPath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The paper's content: a small PDF that names its file, so a copy shows which paper it is of.
inline std::string paperContent(const std::string& name) {
    return "%PDF-1.4\n% " + name + "\n%%EOF\n";
}

} // namespace guitest
