#pragma once

#include "GuiTestSupport.h"

#include "ProgramFolder.h"
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/DesktopOpen.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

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
