// Start-up probe: the real window for a program folder, timed from a moment the caller gives
// (its clock just before it started this process) to the end of the list's first paint.
//   first_paint FOLDER LAUNCH_NS   prints the milliseconds and exits at once
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramFile.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Reports once the first paint of the watched widget has run to its end.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long launchNs) : m_launchNs(launchNs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued behind the paint that is about to run.
            QTimer::singleShot(0, [this] {
                std::printf("%.3f\n", static_cast<double>(monotonicNs() - m_launchNs) / 1e6);
                std::fflush(stdout);
                std::_Exit(0); // the figure is taken: no tear-down
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long m_launchNs;
    bool m_seen = false;
};

} // namespace

// As the program does.
[[gnu::section(".text.paperdesk_ahead")]] static void readProgramFirst(int, char**, char**) {
    app::readProgramAhead();
}
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*s_readProgramFirst)(int, char**,
                                                                     char**) = readProgramFirst;

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: first_paint FOLDER LAUNCH_NS\n");
        return 2;
    }
    const long long launch = std::atoll(argv[2]);
    int qtArgc = 1;
    app::Application application(qtArgc, argv);
    FirstPaint probe(launch);
    app::MainWindow form(QString::fromLocal8Bit(argv[1]));
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("ListBox_Articles"));
    if (list == nullptr) {
        std::fprintf(stderr, "first_paint: the window has no ListBox_Articles\n");
        return 1;
    }
    list->viewport()->installEventFilter(&probe);
    form.showCentred();
    return application.exec();
}
