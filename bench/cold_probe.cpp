// The window's first moments on a slow medium: started from a program folder, it times the
// first paint, then one first action, and for each what the medium served meanwhile (read from
// the medium's ".medium" file when the folder is on one; zeros elsewhere).
//   cold_probe FOLDER LAUNCH_NS [title TEXT | text TEXT | passage TEXT | save PAPER TARGET]
// prints for each a line "WHAT MILLISECONDS", then the medium's lines so far, each after a
// space, and exits at once.
//   title TEXT      a search of the titles and authors, to the list's next paint
//   text TEXT       a search with the paper-text box checked, to the list's next paint
//   passage TEXT    that search untimed, then the passage the first entry's tooltip shows
//   save PAPER TARGET  the copy the save dialog makes, of the file PAPER to TARGET
#include "app/Application.h"
#include "app/ArticleDelegate.h"
#include "app/ArticleListModel.h"
#include "app/ArticleListView.h"
#include "app/MainWindow.h"
#include "app/ProgramFile.h"
#include "app/SearchField.h"
#include "papers/SafeCopy.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

std::string g_counts; // the medium's file, when there is one

// What the medium served so far: its lines, each after a space.
std::string served() {
    std::ifstream in(g_counts);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        lines += " " + line + "\n";
    }
    return lines;
}

void report(const char* what, long long fromNs) {
    const long long ns = monotonicNs() - fromNs;
    std::printf("%s %.3f\n%s", what, static_cast<double>(ns) / 1e6, served().c_str());
    std::fflush(stdout);
}

// Calls back after each paint of the watched widget has run to its end.
class Painted : public QObject {
public:
    std::function<void()> next;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && next) {
            // Queued behind the paint that is about to run.
            QTimer::singleShot(0, [action = std::exchange(next, {})] { action(); });
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// As the program does; but for PAPERDESK_COLD_NO_READ_AHEAD=1, with which the medium serves
// only the pages the start-up touches (bench/cold.py counts them; scripts/startup-order.py
// places them together).
// Both in sections the portable layout puts where the loader's reads end, as the program's.
[[gnu::section(".rodata.paperdesk_ahead")]] static const char kNoReadAhead[] =
    "PAPERDESK_COLD_NO_READ_AHEAD=1";
[[gnu::section(".text.paperdesk_ahead")]] static void readProgramFirst(int, char**,
                                                                       char** environment) {
    for (char** e = environment; e != nullptr && *e != nullptr; ++e) {
        if (std::string_view(*e) == kNoReadAhead) {
            return;
        }
    }
    app::readProgramAhead();
}
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*s_readProgramFirst)(int, char**,
                                                                     char**) = readProgramFirst;

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cold_probe FOLDER LAUNCH_NS [ACTION ARGUMENTS]\n");
        return 2;
    }
    const long long launch = std::atoll(argv[2]);
    const std::string folder = argv[1];
    g_counts = folder + ".medium";
    const std::string action = argc > 3 ? argv[3] : "";
    if (!action.empty() && action != "title" && action != "text" && action != "passage" &&
        !(action == "save" && argc == 6)) {
        std::fprintf(stderr, "cold_probe: no action %s\n", action.c_str());
        return 2;
    }
    const QString searchText = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    int qtArgc = 1;
    app::Application application(qtArgc, argv);
    Painted painted;
    app::MainWindow form(QString::fromLocal8Bit(argv[1]));
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("ListBox_Articles"));
    auto* field = form.findChild<app::SearchField*>(QStringLiteral("ClearingEdit1"));
    auto* paperText = form.findChild<QCheckBox*>(QStringLiteral("CheckBox_PaperText"));
    if (list == nullptr || field == nullptr) {
        std::fprintf(stderr, "cold_probe: the window has no list or search field\n");
        return 1;
    }
    list->viewport()->installEventFilter(&painted);
    long long from = 0;
    std::function<void()> afterSearch;
    std::function<void()> waitForEnd = [&] {
        if (form.isSearching()) {
            painted.next = waitForEnd;
        } else {
            afterSearch();
        }
    };
    const auto search = [&](std::function<void()> then) {
        if (action != "title") {
            if (paperText == nullptr) {
                std::fprintf(stderr, "cold_probe: the window has no paper-text box\n");
                std::_Exit(1);
            }
            paperText->setChecked(true);
        }
        {
            // Set quietly: a text the program sets is a request for a search of its own, and
            // timing from the second request would leave out what the first did meanwhile.
            const QSignalBlocker quiet(field);
            field->setText(searchText);
        }
        from = monotonicNs();
        emit field->searchRequested();
        // The list is painted when the search is done; a search of the text first paints the
        // emptied list.
        afterSearch = std::move(then);
        painted.next = waitForEnd;
    };
    painted.next = [&] {
        report("paint", launch);
        if (action == "title" || action == "text") {
            search([&] {
                report(action.c_str(), from);
                std::_Exit(0);
            });
        } else if (action == "passage") {
            search([&] {
                report("text", from);
                const app::ArticleListModel& model = form.articles();
                if (model.rowCount() == 0) {
                    std::fprintf(stderr, "cold_probe: the search matched nothing\n");
                    std::_Exit(1);
                }
                QStyleOptionViewItem option;
                option.initFrom(form.articleList().viewport());
                option.rect = form.articleList().visualRect(model.index(0));
                const auto* delegate =
                    static_cast<app::ArticleDelegate*>(form.articleList().itemDelegate());
                from = monotonicNs();
                const QString tip = delegate->toolTipText(option, model.index(0));
                report("passage", from);
                std::_Exit(tip.isEmpty() ? 1 : 0);
            });
        } else if (action == "save") {
            from = monotonicNs();
            papers::safeCopy(argv[4], argv[5]);
            report("save", from);
            std::_Exit(0);
        } else {
            std::_Exit(0);
        }
    };
    form.showCentred();
    return application.exec();
}
