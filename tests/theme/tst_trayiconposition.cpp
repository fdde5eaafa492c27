// The tray's screen cell, read from the owner of the system-tray selection.
// The test runs on a private Xvfb display of its own: the test session's tray
// owns the selection there, and taking it over could not be undone.

#include <veskutils.h>

#include <QApplication>
#include <QTest>
#include <QX11Info>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Lets the enum serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(VeskUtils::TrayIconPosition)

class TrayIconPositionTest : public QObject
{
    Q_OBJECT

private:
    Display *display() const { return QX11Info::display(); }

    Atom trayAtom() const
    {
        // There is one selection per X screen, so screen 0 gives _NET_SYSTEM_TRAY_S0.
        const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(QX11Info::appScreen());
        // False makes the server create the atom if no client has done so yet.
        return XInternAtom(display(), name.constData(), False);
    }

    Window createWindow(Window parent, int x, int y)
    {
        XSetWindowAttributes attributes;
        // Override-redirect keeps any window manager from moving the window, so it sits exactly at
        // x and y.
        attributes.override_redirect = True;
        // The rows expect the cell of the window's top-left corner: a 24-wide window at x 1279
        // reaches past 1280, yet the last-column row still expects Top.
        const Window window = XCreateWindow(display(), parent, x, y, 24, 24, 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(display(), window);
        return window;
    }

    void ownTray(Window owner)
    {
        XSetSelectionOwner(display(), trayAtom(), owner, CurrentTime);
        // Waits until the server has handled the request, so the owner is in place before the code
        // under test looks it up.
        XSync(display(), False);
    }

    Window m_tray = None;
    Window m_panel = None;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QX11Info::isPlatformX11());
        QVERIFY(display());
    }

    // Runs after every data row. The selection is released first so the next row never finds the
    // last row's owner, then both windows are destroyed.
    void cleanup()
    {
        ownTray(None);
        if (m_tray != None) {
            XDestroyWindow(display(), m_tray);
            m_tray = None;
        }
        if (m_panel != None) {
            XDestroyWindow(display(), m_panel);
            m_panel = None;
        }
        XSync(display(), False);
    }

    void cells_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("tray");
        QTest::addColumn<VeskUtils::TrayIconPosition>("expected");
        // Thirds of 1920x1080 give columns 0-639, 640-1279 and 1280-1919, and rows 0-359, 360-719
        // and 720-1079. Points off the screen are expected to give BottomRight.
        const QRect fullHd(0, 0, 1920, 1080);
        QTest::newRow("top right, inside the top third") << fullHd << QPoint(1300, 200) << VeskUtils::TopRight;
        QTest::newRow("first column of the right third") << fullHd << QPoint(1280, 0) << VeskUtils::TopRight;
        QTest::newRow("last column of the middle third") << fullHd << QPoint(1279, 0) << VeskUtils::Top;
        QTest::newRow("last row of the top third") << fullHd << QPoint(1300, 359) << VeskUtils::TopRight;
        QTest::newRow("first row of the middle third") << fullHd << QPoint(1300, 360) << VeskUtils::Right;
        QTest::newRow("origin") << fullHd << QPoint(0, 0) << VeskUtils::TopLeft;
        QTest::newRow("left") << fullHd << QPoint(0, 500) << VeskUtils::Left;
        // 640 and 360 are the first column and the first row of the middle thirds.
        QTest::newRow("center") << fullHd << QPoint(640, 360) << VeskUtils::Center;
        QTest::newRow("bottom left") << fullHd << QPoint(10, 1050) << VeskUtils::BottomLeft;
        QTest::newRow("bottom") << fullHd << QPoint(900, 1050) << VeskUtils::Bottom;
        QTest::newRow("bottom right corner") << fullHd << QPoint(1919, 1079) << VeskUtils::BottomRight;
        QTest::newRow("right of the grid") << fullHd << QPoint(1920, 0) << VeskUtils::BottomRight;
        QTest::newRow("left of the screen") << fullHd << QPoint(-30, 0) << VeskUtils::BottomRight;
        // The grid comes from the given screen size, not from the display's.
        QTest::newRow("smaller screen") << QRect(0, 0, 960, 540) << QPoint(700, 0) << VeskUtils::TopRight;
        // On 960x540 the right third starts at 640, so x 700 is TopRight, while x 1300 lies beyond
        // that screen.
        QTest::newRow("beyond a smaller screen") << QRect(0, 0, 960, 540) << QPoint(1300, 0) << VeskUtils::BottomRight;
        // A second screen right of the first: the cells are its own.
        QTest::newRow("screen with an offset") << QRect(1920, 0, 1920, 1080) << QPoint(1920 + 1300, 200) << VeskUtils::TopRight;
        // Relative to a screen starting at x 1920, x 3220 is 1300, which is the right third; x
        // 1300 lies left of that screen.
        QTest::newRow("left of an offset screen") << QRect(1920, 0, 1920, 1080) << QPoint(1300, 200) << VeskUtils::BottomRight;
    }

    void cells()
    {
        QFETCH(QRect, screen);
        QFETCH(QPoint, tray);
        QFETCH(VeskUtils::TrayIconPosition, expected);
        m_tray = createWindow(DefaultRootWindow(display()), tray.x(), tray.y());
        ownTray(m_tray);
        QCOMPARE(VeskUtils::trayIconPosition(screen), expected);
    }

    void followsTheTrayWhenItMoves()
    {
        m_tray = createWindow(DefaultRootWindow(display()), 0, 0);
        ownTray(m_tray);
        const QRect screen(0, 0, 1920, 1080);
        QCOMPARE(VeskUtils::trayIconPosition(screen), VeskUtils::TopLeft);
        // The position is read again on each call, so moving to (1500, 900), which is the right
        // third and the bottom third, changes the answer.
        XMoveWindow(display(), m_tray, 1500, 900);
        XSync(display(), False);
        QCOMPARE(VeskUtils::trayIconPosition(screen), VeskUtils::BottomRight);
    }

    void trayInsideAPanelCountsInRootCoordinates()
    {
        // A tray placed inside a panel: its own geometry is relative to the
        // panel, the cell comes from its position on the screen.
        m_panel = createWindow(DefaultRootWindow(display()), 1000, 400);
        // Widens the panel to 600x40 so the tray at x 300 lies inside it. In root coordinates the
        // tray sits at (1300, 400), the right third and the middle third, hence Right.
        XResizeWindow(display(), m_panel, 600, 40);
        m_tray = createWindow(m_panel, 300, 0);
        ownTray(m_tray);
        QCOMPARE(VeskUtils::trayIconPosition(QRect(0, 0, 1920, 1080)), VeskUtils::Right);
    }

    void noTrayIsUnknown()
    {
        // With no owner of the selection, the result is Unknown.
        ownTray(None);
        QCOMPARE(VeskUtils::trayIconPosition(QRect(0, 0, 1920, 1080)), VeskUtils::Unknown);
    }
};

namespace {
// Starts Xvfb on a free display; returns its pid and sets `displayName`.
pid_t startXvfb(QByteArray &displayName)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    // In the child only the write end is kept. Its number is passed as -displayfd, and Xvfb writes
    // the display number it picked to that descriptor.
    if (pid == 0) {
        close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        // The 1920x1080 screen matches the size the rows use, and -nolisten tcp keeps the display
        // local.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
        // Reached only when exec fails; _exit leaves the parent's copied stdio buffers and exit
        // handlers alone.
        _exit(127);
    }
    // The parent closes its write end so that read sees end of file once Xvfb exits or closes the
    // pipe, instead of waiting out the poll.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    QByteArray number;
    pollfd poller {fds[0], POLLIN, 0};
    // Xvfb writes the display number and a newline once it accepts clients.
    while (!number.endsWith('\n') && poll(&poller, 1, 20000) > 0) {
        char c;
        // A failed or empty read ends the loop, and poll's 20-second timeout bounds the wait for
        // each byte.
        if (read(fds[0], &c, 1) != 1) {
            break;
        }
        number += c;
    }
    close(fds[0]);
    // Without a full line Xvfb never got ready, so it is killed and reaped to leave no zombie
    // behind.
    if (!number.endsWith('\n')) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    // For example, the text 1 followed by a newline gives :1.
    displayName = ':' + number.trimmed();
    return pid;
}

void stopXvfb(pid_t pid)
{
    // Asks Xvfb to end, then checks 100 times at 50 ms, about 5 seconds, before killing it.
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}
} // namespace

int main(int argc, char **argv)
{
    QByteArray displayName;
    const pid_t xvfb = startXvfb(displayName);
    if (xvfb < 0) {
        std::fprintf(stderr, "Could not start a private Xvfb display\n");
        return 1;
    }
    // DISPLAY must be set before QApplication connects, which is why this file has its own main
    // rather than a QTest macro.
    qputenv("DISPLAY", displayName);
    // Forces the xcb platform, which QX11Info needs.
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication app(argc, argv);
        TrayIconPositionTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    stopXvfb(xvfb);
    return result;
}

#include "tst_trayiconposition.moc"
