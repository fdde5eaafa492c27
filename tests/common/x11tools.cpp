/*
 * Drives the X11 command-line tools as child processes and reads their text output. Windows are
 * found by title in the xwininfo tree, their map state comes from a second xwininfo call, and
 * waitForViewable polls both until a wanted state appears. Pointer moves and clicks go through
 * xdotool, with mousemove waiting until the pointer has arrived. Every call starts a new process,
 * and nothing is shared between calls.
 */
#include "x11tools.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace X11Tools {

QString run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // On a time-out the tool is killed and reaped, and the result is empty, just like a tool that
    // printed nothing.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

unsigned long findWindow(const QString &title)
{
    const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    // Matches a tree line that starts with a lowercase hex id followed by exactly the quoted
    // title. The title is escaped, so regex characters in it are taken literally. When several
    // windows match, the first one in tree order wins.
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"") + QRegularExpression::escape(title) + QStringLiteral("\""),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(tree);
    return match.hasMatch() ? match.captured(1).toULong(nullptr, 16) : 0;
}

bool isViewable(unsigned long window)
{
    if (!window) {
        return false;
    }
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // Any other map state (unmapped or unviewable) counts as not viewable, and so does a failed
    // xwininfo run.
    return info.contains(QLatin1String("Map State: IsViewable"));
}

bool waitForViewable(const QString &title, bool viewable, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    forever
    {
        if (isViewable(findWindow(title)) == viewable) {
            return true;
        }
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(50);
    }
}

unsigned long activeWindow()
{
    // Empty output from a failed run converts to 0.
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULong();
}

namespace {
bool runXdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Succeeds only on a normal exit with code 0, so a killed or failing xdotool gives false.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

bool movePointer(int x, int y)
{
    // xdotool waits for a move that never comes when the pointer is there already.
    const QStringList location = run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")}).split(QLatin1Char('\n'));
    // With --shell the tool prints one KEY=value line per field. Whole lines are compared, so X=10
    // does not match a line X=100.
    if (location.contains(QStringLiteral("X=%1").arg(x)) && location.contains(QStringLiteral("Y=%1").arg(y))) {
        return true;
    }
    return runXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)});
}

bool clickAt(int x, int y)
{
    // Clicks only after the move succeeded. Button 1 is the left button.
    return movePointer(x, y) && runXdotool({QStringLiteral("click"), QStringLiteral("1")});
}
} // namespace X11Tools
