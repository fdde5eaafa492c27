// Measures the CPU time the window-state watcher spends in the GUI thread
// while another thread creates, configures and destroys 50 windows a second
// on the display (see README.md). Usage: bench-popups [--seconds N]
#include "findwindowevents.h"
#include "xwindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <ctime>
#include <deque>
#include <thread>

namespace {
// Counts only the calling thread's CPU, so the generator thread's work is excluded; 2 s and
// 500,000,000 ns give 2.5.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Every 20 ms a new window; each lives 200 ms and is moved and resized twice.
void generate(bool map, std::atomic<bool> &stop, std::atomic<int> &created)
{
    // A connection of its own for this thread.
    XWindows x;
    std::deque<std::pair<unsigned long, int>> alive;
    int tick = 0;
    while (!stop) {
        XWindows::Options options;
        // The position follows the tick: tick 750 gives x 50 + 750 % 700 = 100 and y 50 + 750 %
        // 400 = 400.
        options.geometry = QRect(50 + tick % 700, 50 + tick % 400, 200, 150);
        options.map = map;
        alive.emplace_back(x.create(options), tick);
        ++created;
        for (auto &[window, born] : alive) {
            // At ages of 3 and 6 ticks, that is 60 and 120 ms at 20 ms a tick.
            if (tick - born == 3 || tick - born == 6) {
                x.moveResize(window, QRect(100 + tick % 500, 80 + tick % 300, 220 + tick % 50, 160));
            }
        }
        // Windows are kept in birth order, so only the front needs checking; age 10 ticks is 200
        // ms.
        while (!alive.empty() && tick - alive.front().second >= 10) {
            x.destroy(alive.front().first);
            alive.pop_front();
        }
        x.flush();
        ++tick;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Leftover windows are destroyed and XSync waits until the server has handled them.
    while (!alive.empty()) {
        x.destroy(alive.front().first);
        alive.pop_front();
    }
    x.sync();
}

struct Result
{
    double cpu;
    double wall;
    int windows;
};

Result run(FindWindowEvents &watcher, bool map, double seconds, bool load)
{
    Q_UNUSED(watcher)
    std::atomic<bool> stop {false};
    std::atomic<int> created {0};
    std::thread generator;
    // Without load no thread runs and `created` stays 0, giving the idle baseline.
    if (load) {
        generator = std::thread(generate, map, std::ref(stop), std::ref(created));
    }
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = threadCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = threadCpuSeconds() - cpuStart;
    const double elapsed = wall.elapsed() / 1000.0;
    // Set after the measurement, so the join and the generator's cleanup are not counted.
    stop = true;
    if (generator.joinable()) {
        generator.join();
    }
    // Let the watcher see the last destructions before the next round.
    QTest::qWait(500);
    return {cpu, elapsed, created};
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int secondsIndex = args.indexOf(QStringLiteral("--seconds"));
    // The value must follow the flag; index 0, the program name, is excluded. A non-number reads
    // as 0.
    const double seconds = secondsIndex > 0 && secondsIndex + 1 < args.size() ? args.at(secondsIndex + 1).toDouble() : 10.0;

    FindWindowEvents watcher;
    if (!watcher.isConnected()) {
        return 1;
    }
    QTextStream out(stdout);
    const auto report = [&](const char *name, const Result &result) {
        // 0.25 s of CPU over 10 s of wall time prints 2.50 % of a core.
        out << QString::asprintf("%-44s %6d windows %6.1f s  watcher CPU %7.3f s = %5.2f %% of a core\n",
                                 name,
                                 result.windows,
                                 result.wall,
                                 result.cpu,
                                 100.0 * result.cpu / result.wall);
        out.flush();
    };

    report("idle", run(watcher, false, seconds, false));
    report("unmapped windows", run(watcher, false, seconds, true));
    report("mapped windows (managed by the WM)", run(watcher, true, seconds, true));

    // With a full-screen window shown, every event re-checks whether it is
    // covered (geometry round trips).
    XWindows x;
    const unsigned long fullscreen = x.create();
    QTest::qWait(300);
    x.changeState(fullscreen, "_NET_WM_STATE_FULLSCREEN", true);
    QElapsedTimer wait;
    wait.start();
    // Polls for up to 5 s; the answer is printed either way and both rounds below still run.
    while (!watcher.isFullscreenActive() && wait.elapsed() < 5000) {
        QTest::qWait(20);
    }
    out << "full screen active: " << (watcher.isFullscreenActive() ? "yes" : "no") << Qt::endl;
    report("mapped windows over a full-screen window", run(watcher, true, seconds, true));
    report("unmapped windows, full-screen window", run(watcher, false, seconds, true));
    return 0;
}
