/*
 * Tests the real program's window through X tools. The window starts hidden and follows --show and
 * --hide. It hides on Escape, on a close request from the window manager and when focus moves to
 * another application, and F1 opens its help through xdg-open. init puts a script named xdg-open
 * at the front of the program's PATH that appends its arguments to a file, then starts one
 * instance and waits for its bus name and hidden window. cleanup ends the instance and waits for
 * the name to go.
 */
#include "programrunner.h"
#include "x11tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString windowTitle = QStringLiteral("Vesk Notification Center");
const QString notificationsName = QStringLiteral("org.freedesktop.Notifications");

QString xdotool(const QStringList &arguments)
{
    return X11Tools::run(QStringLiteral("xdotool"), arguments);
}
} // namespace

// The window of the real program as the window manager and the user see it.
class WindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The desktop's browser is a script that notes what it was asked to open.
        QVERIFY(m_dir.isValid());
        m_openedFile = m_dir.filePath(QStringLiteral("opened"));
        QFile opener(m_dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // Each call appends its arguments as one line, so the file exists only once something has
        // been opened.
        opener.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(m_openedFile).toLocal8Bit());
        opener.close();
        opener.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        m_program.reset(new ProgramRunner);
        // Only the program's PATH gets the temporary directory in front, so its lookup of xdg-open
        // finds the script first.
        m_program->environment().insert(QStringLiteral("PATH"), m_dir.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        m_program->start();
        QVERIFY(waitForBusName(notificationsName, 20000));
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
    }
    void cleanup()
    {
        m_program.reset();
        QVERIFY(waitForBusNameGone(notificationsName, 10000));
    }

    void startsHiddenAndFollowsVisibilityActions()
    {
        // A missing window (id 0) and an unviewable one both count as hidden.
        QVERIFY(X11Tools::findWindow(windowTitle) == 0 || !X11Tools::isViewable(X11Tools::findWindow(windowTitle)));
        QVERIFY(show());
        QCOMPARE(ProgramRunner().run({QStringLiteral("--hide")}), 0);
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
    }

    void actionsOfTheFirstStartRunOnceStarted()
    {
        // Restarted so that --show is given to the very first start, which has to carry it out
        // once it is up.
        m_program->stop();
        QVERIFY(waitForBusNameGone(notificationsName, 10000));
        m_program->start({QStringLiteral("--show")});
        QVERIFY(waitForBusName(notificationsName, 20000));
        QVERIFY(X11Tools::waitForViewable(windowTitle, true, 5000));
    }

    void escapeHides()
    {
        QVERIFY(show());
        const QString window = QString::number(X11Tools::findWindow(windowTitle));
        QVERIFY(activate(window));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
        // Escape only hides the window; the process keeps running.
        QCOMPARE(m_program->process().state(), QProcess::Running);
    }

    void f1OpensHelp()
    {
        QVERIFY(show());
        const QString window = QString::number(X11Tools::findWindow(windowTitle));
        QVERIFY(activate(window));
        xdotool({QStringLiteral("key"), QStringLiteral("F1")});
        // F1 must reach the opener within 5 seconds, and the opened target must name
        // help/index.html.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_openedFile), 5000);
        QFile opened(m_openedFile);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY(opened.readAll().contains("help/index.html"));
    }

    void closeByWindowManagerOnlyHides()
    {
        QVERIFY(show());
        // wmctrl -c asks the window manager to close the window and prints nothing when it
        // succeeds.
        QVERIFY(X11Tools::run(QStringLiteral("wmctrl"), {QStringLiteral("-c"), windowTitle}).isEmpty());
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
        // The pause gives a process that quit on close time to end before its state is checked.
        QTest::qWait(200);
        QCOMPARE(m_program->process().state(), QProcess::Running);
        // It opens again as before.
        QVERIFY(show());
    }

    void focusMovingToAnotherApplicationHides()
    {
        QProcess other;
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), QStringLiteral("other-application"), QStringLiteral("another application")});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(X11Tools::findWindow(QStringLiteral("other-application")) != 0, 5000);

        QVERIFY(show());
        const QString window = QString::number(X11Tools::findWindow(windowTitle));
        // --sync waits until the window is active. After 300 ms it must still be shown, so gaining
        // focus does not hide it.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QTest::qWait(300);
        QVERIFY(X11Tools::isViewable(X11Tools::findWindow(windowTitle)));

        // Activating the other application takes focus away, which must hide the window.
        xdotool({QStringLiteral("windowactivate"), QString::number(X11Tools::findWindow(QStringLiteral("other-application")))});
        QVERIFY(X11Tools::waitForViewable(windowTitle, false, 5000));
        other.kill();
        other.waitForFinished();
    }

private:
    // Gives the window the keyboard focus and waits until the window manager
    // reports it active, so that typed keys reach it.
    static bool activate(const QString &window)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        // Polls the active window id for up to 5 seconds, comparing decimal strings the same way
        // the argument was built.
        const bool active = QTest::qWaitFor([&window] { return QString::number(X11Tools::activeWindow()) == window; }, 5000);
        QTest::qWait(200);
        return active;
    }

    // Succeeds only if a --show start exits with 0 and the window becomes viewable within 5
    // seconds.
    static bool show() { return ProgramRunner().run({QStringLiteral("--show")}) == 0 && X11Tools::waitForViewable(windowTitle, true, 5000); }

    // One temporary directory serves the whole test object, so the script and the opened file are
    // shared across test functions.
    QTemporaryDir m_dir;
    QString m_openedFile;
    QScopedPointer<ProgramRunner> m_program;
};

QTEST_GUILESS_MAIN(WindowTest)
#include "tst_window.moc"
