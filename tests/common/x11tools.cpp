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
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULong();
}
} // namespace X11Tools
