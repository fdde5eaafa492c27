/*
 * Checks the static NotificationWidgetRender functions against exact rectangles, texts and codes,
 * using style options made by CardFixture, and paints options into images to check their colours.
 * initTestCase() writes a theme file, reloads the colours and sets the fixture font, then asserts
 * the font's metrics, because every expected number below depends on them. The anonymous namespace
 * holds a painter into a transparent image, a counter of pixels of one colour, and a proxy style
 * that records progress bar values. The last tests pass hostile inputs and model rows through
 * NotificationWidgetStyleOption's shortening, icon and merge functions and require bounded output
 * and painting.
 */
#include "cardfixture.h"
#include "notificationwidgetrender.h"
#include "themefixture.h"

#include <resources.h>
#include <settings.h>
#include <veskcolortheme.h>

#include <notificationmanager/notifications.h>

#include <KJob>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyleOptionProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <QTextDocument>
#include <QWidget>
#include <sys/stat.h>

using Render = NotificationWidgetRender;
using NotificationManager::Notifications;

namespace {
// The job states as plain ints, so they fit into int data columns.
const int running = Notifications::JobStateRunning;
const int suspended = Notifications::JobStateSuspended;
const int stopped = Notifications::JobStateStopped;
// Both job capabilities combined, which gives a card two control buttons.
const int both = KJob::Killable | KJob::Suspendable;

// A style that notes the progress bars it is asked to draw.
class RecordingStyle : public QProxyStyle
{
public:
    // For CE_ProgressBar it keeps the bar's maximum and progress, then always forwards to the base
    // style so painting still happens.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_ProgressBar) {
            if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
                lastMaximum = bar->maximum;
                lastProgress = bar->progress;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl() is const. A value of -1 means no progress bar has been drawn.
    mutable int lastMaximum = -1;
    mutable int lastProgress = -1;
};

// Renders one card into an image the size of option.rect, starting fully transparent, so untouched
// pixels can be told from painted ones.
QImage paint(const NotificationWidgetStyleOption &option)
{
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Render::draw(option, &painter);
    return image;
}

// Counts pixels of `color` within `area`, clipped to the image first so rectangles reaching past
// the edges stay in range. The loops use <= because QRect's right() and bottom() are inclusive.
// QColor(QRgb) makes the pixel opaque, so only RGB is compared and alpha is ignored.
int countPixels(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            count += QColor(image.pixel(x, y)).rgb() == color.rgb() ? 1 : 0;
        }
    }
    return count;
}
} // namespace

// The card's geometry, texts and painting, from options built with one fixed
// font (line height 15, head 20, time 35, action 23, job info line 14).
class NotificationWidgetRenderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The bright desktop theme, whose card heads have a color of their own.
        QVERIFY(writeFile(m_theme.themeFile(), "[Variables]\nTaskbarColor=" + VeskColorTheme::statMorvelBrightThemeBackgroundColor().toLatin1() + "\n"));
        Settings::instance()->updateColorTheme();
        QVERIFY(Render::textColor().isValid());
        // A fixed default icon, so later tests can compare an option's icon with it by cacheKey().
        Resources::setNotificationDefaultApplicationIcon(QIcon(QStringLiteral(":/icons/vesk-morvel-flat-black/32x32/apps/vesk-notifications.png")));
        QApplication::setFont(CardFixture::font());
        const QFontMetrics metrics(CardFixture::font());
        // These checks make a font mismatch fail here with a clear cause, instead of as many wrong
        // rectangles.
        QCOMPARE(metrics.height(), 15);
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("HH:MM")), 43);
    }

    void headRectangles_data()
    {
        QTest::addColumn<bool>("closeVisible");
        QTest::addColumn<QRect>("title");
        QTest::addColumn<QRect>("time");
        QTest::addColumn<QRect>("close");
        // With a close button the title runs from 32 to 226. Then comes a 6 pixel gap, the time
        // from 233 to 267, another gap, and the 20 pixel button ending at 293. Without the button
        // the title grows by 20 + 6 = 26, to 221, and the time moves to 259, ending at 293.
        QTest::newRow("close button") << true << QRect(32, 6, 195, 20) << QRect(233, 6, 35, 20) << QRect(274, 7, 20, 20);
        QTest::newRow("no close button") << false << QRect(32, 6, 221, 20) << QRect(259, 6, 35, 20) << QRect();
    }
    void headRectangles()
    {
        QFETCH(bool, closeVisible);
        QFETCH(QRect, title);
        QFETCH(QRect, time);
        QFETCH(QRect, close);
        NotificationWidgetStyleOption option = CardFixture::option();
        option.closeButtonVisible = closeVisible;
        // The icon sits 6 pixels in from the corner. The title starts after it at 6 + 20 + 6 = 32.
        QCOMPARE(Render::visualAppIconRect(option), QRect(6, 6, 20, 20));
        QCOMPARE(Render::visualTitleRect(option), title);
        QCOMPARE(Render::visualTimeRect(option), time);
        QCOMPARE(Render::visualCloseButtonRect(option), close);
        // Only a job with details shows the details button, so a plain card gets an empty
        // rectangle.
        QCOMPARE(Render::visualJobDetailsShowButtonRect(option), QRect());
        // The body starts 6 pixels below the 32 pixel head, at 38, and is 288 = 300 - 2 x 6 wide.
        // Its 156 rows end at 193, above the bottom margin.
        QCOMPARE(Render::visualBodyRect(option), QRect(6, 38, 288, 156));
        QCOMPARE(Render::visualHeadBackgroundRect(option), QRect(0, 0, 299, 32));
        QCOMPARE(Render::visualCenterBackgroundRect(option), QRect(0, 32, 299, 167));
    }

    // A context area moves and sizes the card whatever the option rect is.
    void contextAreaWinsOverTheOptionRect()
    {
        // With the context set, the option rect's 50 by 50 is ignored: the icon moves by the
        // offset, to (6 + 10, 6 + 1000), and the body keeps its full 288 by 156.
        NotificationWidgetStyleOption option = CardFixture::option(QRect(0, 0, 50, 50));
        option.contextRealSize = QSize(300, 200);
        option.contextOffset = QPoint(10, 1000);
        QCOMPARE(Render::visualAppIconRect(option), QRect(16, 1006, 20, 20));
        QCOMPARE(Render::visualBodyRect(option), QRect(16, 1038, 288, 156));
        // An invalid size falls back to the 50 by 50 option rect: the body is 50 - 12 = 38 wide
        // and 50 - 38 - 6 = 6 high.
        option.contextRealSize = QSize(-1, -1);
        QCOMPARE(Render::visualBodyRect(option), QRect(6, 38, 38, 6));
    }

    void actionRectangles_data()
    {
        // Each row gives the number of labels, the orientation, the index asked for, its expected
        // button, the whole actions row and the height left for the body.
        QTest::addColumn<int>("labels");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRect>("action");
        QTest::addColumn<QRect>("row");
        QTest::addColumn<int>("bodyHeight");
        // Three stacked: 3 x 23 + 2 x 6 high.
        QTest::newRow("vertical first") << 3 << int(Qt::Vertical) << 0 << QRect(12, 107, 276, 23) << QRect(6, 101, 288, 93) << 63;
        // Buttons step down by 23 + 6 = 29 pixels: 107, 136, 165. The row is 6 pixels taller than
        // the buttons at each end, so it spans 101 to 193, and the body gets 101 - 38 = 63.
        QTest::newRow("vertical middle") << 3 << int(Qt::Vertical) << 1 << QRect(12, 136, 276, 23) << QRect(6, 101, 288, 93) << 63;
        QTest::newRow("vertical last") << 3 << int(Qt::Vertical) << 2 << QRect(12, 165, 276, 23) << QRect(6, 101, 288, 93) << 63;
        // Three side by side share 300 - 24 - 12 = 264 equally.
        QTest::newRow("horizontal first") << 3 << int(Qt::Horizontal) << 0 << QRect(12, 165, 88, 23) << QRect(6, 159, 288, 35) << 121;
        // The last button starts at 12 + 2 x (88 + 6) = 200. The one-line row is 23 + 12 = 35
        // high, so it starts at 194 - 35 = 159, and the body gets 121.
        QTest::newRow("horizontal last") << 3 << int(Qt::Horizontal) << 2 << QRect(200, 165, 88, 23) << QRect(6, 159, 288, 35) << 121;
        // Six labels show five buttons.
        QTest::newRow("sixth of six") << 6 << int(Qt::Vertical) << 5 << QRect() << QRect(6, 43, 288, 151) << 5;
        QTest::newRow("fifth of six") << 6 << int(Qt::Vertical) << 4 << QRect(12, 165, 276, 23) << QRect(6, 43, 288, 151) << 5;
        // No labels, no row: the body keeps the full 156.
        QTest::newRow("none") << 0 << int(Qt::Vertical) << 0 << QRect() << QRect() << 156;
    }
    void actionRectangles()
    {
        QFETCH(int, labels);
        QFETCH(int, orientation);
        QFETCH(int, index);
        QFETCH(QRect, action);
        QFETCH(QRect, row);
        QFETCH(int, bodyHeight);
        NotificationWidgetStyleOption option = CardFixture::option();
        for (int i = 0; i < labels; ++i) {
            option.actionLabels << QStringLiteral("Action %1").arg(i);
        }
        option.actionsOrientation = Qt::Orientation(orientation);
        QCOMPARE(Render::visualActionRect(option, index), action);
        QCOMPARE(Render::visualActionsRect(option), row);
        QCOMPARE(Render::bodyHeight(option), bodyHeight);
        if (action.isValid()) {
            // Hit testing is the inverse of the layout: the centre of each laid-out button gives
            // back its index.
            QCOMPARE(Render::getActionIndexByPoint(option, action.center()), index);
        }
        // Hidden actions take no room.
        option.actionsVisible = false;
        QCOMPARE(Render::visualActionRect(option, index), QRect());
        QCOMPARE(Render::bodyHeight(option), 156);
    }

    // The width actions need: "Join", "Snooze", "Dismiss" advance 18, 36 and
    // 39 pixels in the 10 pixel action font.
    void widthForActions()
    {
        // No labels need no width.
        NotificationWidgetStyleOption option = CardFixture::option();
        QCOMPARE(Render::optimizedWidthForActions(option, Render::getActionFont(option)), 0);
        option.actionLabels = QStringList {QStringLiteral("Join"), QStringLiteral("Snooze"), QStringLiteral("Dismiss")};
        QCOMPARE(Render::getActionFont(option).pixelSize(), 10);
        // Vertically the widest label decides: 39 + 8 = 47.
        QCOMPARE(Render::optimizedWidthForActions(option, Render::getActionFont(option)), 47);
        option.actionsOrientation = Qt::Horizontal;
        // Horizontally each label adds its advance plus 8 (26, 44 and 47), with a margin of 12 on
        // either side.
        QCOMPARE(Render::optimizedWidthForActions(option, Render::getActionFont(option)), 12 + 26 + 44 + 47 + 12);
    }

    void pointsBetweenActionsHitNothing()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.actionLabels = QStringList {QStringLiteral("One"), QStringLiteral("Two")};
        const QRect first = Render::visualActionRect(option, 0);
        // 3 pixels below the first button lies in the 6 pixel gap before the second, which belongs
        // to no action and gives -1.
        QCOMPARE(Render::getActionIndexByPoint(option, QPoint(first.center().x(), first.bottom() + 3)), -1);
    }

    void groupRectangles()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.isGroup = true;
        // A group hides the action, the image and the origin name it is given, and its title is
        // the application name instead of the summary.
        option.actionLabels = QStringList {QStringLiteral("Ignored")};
        option.image = QImage(32, 32, QImage::Format_ARGB32);
        option.originName = QStringLiteral("Phone");
        // The two 4 pixel indicator lines sit at the card's bottom, one above the other, the lower
        // one starting further in (20 against 10). Both end at column 298.
        QCOMPARE(Render::visualTopGroupIndicatorLineRect(option), QRect(10, 191, 289, 4));
        QCOMPARE(Render::visualBottomGroupIndicatorLineRect(option), QRect(20, 195, 279, 4));
        QCOMPARE(Render::visualTopGroupIndicatorLineRect(option).right(), 298);
        QCOMPARE(Render::visualBottomGroupIndicatorLineRect(option).right(), 298);
        // The lines take 8 pixels from the centre background (167 to 159) and from the body (156
        // to 148).
        QCOMPARE(Render::visualCenterBackgroundRect(option), QRect(0, 32, 299, 159));
        QCOMPARE(Render::bodyHeight(option), 148);
        QCOMPARE(Render::getActionsCount(option), 0);
        QVERIFY(!Render::isBodyImageExist(option));
        QVERIFY(!Render::isOriginNameExist(option));
        QCOMPARE(Render::getTitleText(option), QStringLiteral("Mail"));
        option.isGroup = false;
        QCOMPARE(Render::visualTopGroupIndicatorLineRect(option), QRect());
    }

    void jobRectangles_data()
    {
        // Each row gives whether the details are open, the expected progress, amount, bytes and
        // speed rectangles, and the body height. Opening the details costs 72 - 38 = 34 pixels,
        // which is both 172 - 138 and 130 - 96.
        QTest::addColumn<bool>("detailsVisible");
        QTest::addColumn<QRect>("progress");
        QTest::addColumn<QRect>("amount");
        QTest::addColumn<QRect>("bytes");
        QTest::addColumn<QRect>("speed");
        QTest::addColumn<int>("bodyHeight");
        // Two controls of 32 + 2 x 4; the details take 32 + 6 closed, 32 + 2 x (14 + 6) open.
        QTest::newRow("details closed") << false << QRect(6, 172, 214, 16) << QRect(6, 194, 183, 14) << QRect(6, 214, 183, 14) << QRect(201, 214, 87, 14)
                                        << 130;
        QTest::newRow("details open") << true << QRect(6, 138, 214, 16) << QRect(6, 160, 183, 14) << QRect(6, 180, 183, 14) << QRect(201, 180, 87, 14) << 96;
    }
    void jobRectangles()
    {
        QFETCH(bool, detailsVisible);
        QFETCH(QRect, progress);
        QFETCH(QRect, amount);
        QFETCH(QRect, bytes);
        QFETCH(QRect, speed);
        QFETCH(int, bodyHeight);
        NotificationWidgetStyleOption option = CardFixture::option();
        CardFixture::makeJob(option, running, both);
        // Total bytes, files and speed together give two detail lines: the file amount, and bytes
        // with speed.
        option.hasDetails = true;
        option.totalBytes = 1000;
        option.totalFiles = 3;
        option.speed = 10;
        option.updateJobDetailsLinesCount();
        option.jobDetailsVisible = detailsVisible;
        QCOMPARE(option.jobDetailsLinesCount, 2);
        QVERIFY(option.isJobDetailsButtonVisible());
        // The details button takes the place the close button has on a plain card.
        QCOMPARE(Render::visualJobDetailsShowButtonRect(option), QRect(274, 7, 20, 20));
        QCOMPARE(Render::visualProgressBarRect(option), progress);
        QCOMPARE(Render::visualAmountRect(option), amount);
        QCOMPARE(Render::visualBytesRect(option), bytes);
        QCOMPARE(Render::visualSpeedRect(option), speed);
        QCOMPARE(Render::bodyHeight(option), bodyHeight);
        // The control buttons start 10 pixels above the progress bar. Control 1 is the rightmost
        // and control 2 is to its left.
        const int controlsTop = progress.top() - 10;
        QCOMPARE(Render::visualJobActionsRect(option), QRect(228, controlsTop, 64, 32));
        QCOMPARE(Render::visualJobActionRect(option, 1), QRect(264, controlsTop, 32, 32));
        QCOMPARE(Render::visualJobActionRect(option, 2), QRect(228, controlsTop, 32, 32));
        // No speed while suspended.
        option.jobState = suspended;
        QCOMPARE(Render::visualSpeedRect(option), QRect());
    }

    void jobDetailLines_data()
    {
        QTest::addColumn<quint64>("totalDirectories");
        QTest::addColumn<quint64>("totalFiles");
        QTest::addColumn<quint64>("totalBytes");
        QTest::addColumn<quint64>("processedBytes");
        QTest::addColumn<quint64>("speed");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("amount");
        // Folders are counted as processed out of total. Any bytes or speed figure adds a second
        // line, as the next row shows.
        QTest::newRow("folders only") << quint64(3) << quint64(0) << quint64(0) << quint64(0) << quint64(0) << 1 << QStringLiteral("1 out of 3 folders");
        QTest::newRow("folders and bytes") << quint64(3) << quint64(0) << quint64(0) << quint64(10) << quint64(0) << 2 << QStringLiteral("1 out of 3 folders");
        // With no folders, files fill the amount line: processed 2 out of 4.
        QTest::newRow("bytes and files") << quint64(0) << quint64(4) << quint64(100) << quint64(10) << quint64(0) << 2 << QStringLiteral("2 out of 4 files");
        // Bytes, processed bytes or speed alone give one line but no amount text.
        QTest::newRow("bytes only") << quint64(0) << quint64(0) << quint64(100) << quint64(0) << quint64(0) << 1 << QString();
        QTest::newRow("processed bytes only") << quint64(0) << quint64(0) << quint64(0) << quint64(10) << quint64(0) << 1 << QString();
        QTest::newRow("speed only") << quint64(0) << quint64(0) << quint64(0) << quint64(0) << quint64(5) << 1 << QString();
        // With no counters there are no lines, and no details button.
        QTest::newRow("nothing") << quint64(0) << quint64(0) << quint64(0) << quint64(0) << quint64(0) << 0 << QString();
        // A single file uses the singular, and a processed count above the total is shown as it
        // is.
        QTest::newRow("one file") << quint64(0) << quint64(1) << quint64(0) << quint64(0) << quint64(0) << 1 << QStringLiteral("2 out of 1 file");
    }
    void jobDetailLines()
    {
        QFETCH(quint64, totalDirectories);
        QFETCH(quint64, totalFiles);
        QFETCH(quint64, totalBytes);
        QFETCH(quint64, processedBytes);
        QFETCH(quint64, speed);
        QFETCH(int, lines);
        QFETCH(QString, amount);
        NotificationWidgetStyleOption option = CardFixture::option();
        CardFixture::makeJob(option, running, KJob::Killable);
        option.hasDetails = true;
        option.totalDirectories = totalDirectories;
        // The processed counts are fixed at 1 folder and 2 files, so the amount text shows which
        // of the two pairs was chosen.
        option.processedDirectories = 1;
        option.totalFiles = totalFiles;
        option.processedFiles = 2;
        option.totalBytes = totalBytes;
        option.processedBytes = processedBytes;
        option.speed = speed;
        option.updateJobDetailsLinesCount();
        QCOMPARE(option.jobDetailsLinesCount, lines);
        // The details button is shown exactly when at least one detail line exists.
        QCOMPARE(option.isJobDetailsButtonVisible(), lines >= 1);
        QCOMPARE(Render::getAmountText(option), amount);
    }

    void jobControlCodes_data()
    {
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // Killable puts the kill control in position 1. Suspendable then adds suspend while
        // running, or resume while suspended, in the next free position. A stopped job gets
        // nothing for suspending, and a job with neither capability gets no control at all.
        QTest::newRow("kill only") << int(KJob::Killable) << running << int(KillJobAction) << int(NoJobControlAction);
        QTest::newRow("suspend only, running") << int(KJob::Suspendable) << running << int(SuspendJobAction) << int(NoJobControlAction);
        QTest::newRow("suspend only, suspended") << int(KJob::Suspendable) << suspended << int(ResumeJobAction) << int(NoJobControlAction);
        QTest::newRow("suspend only, stopped") << int(KJob::Suspendable) << stopped << int(NoJobControlAction) << int(NoJobControlAction);
        QTest::newRow("both, running") << both << running << int(KillJobAction) << int(SuspendJobAction);
        QTest::newRow("both, suspended") << both << suspended << int(KillJobAction) << int(ResumeJobAction);
        QTest::newRow("both, stopped") << both << stopped << int(KillJobAction) << int(NoJobControlAction);
        QTest::newRow("none") << 0 << running << int(NoJobControlAction) << int(NoJobControlAction);
    }
    void jobControlCodes()
    {
        QFETCH(int, capabilities);
        QFETCH(int, state);
        QFETCH(int, first);
        QFETCH(int, second);
        NotificationWidgetStyleOption option = CardFixture::option();
        CardFixture::makeJob(option, state, capabilities);
        QCOMPARE(Render::getJobControlActionByNumber(option, 1), first);
        QCOMPARE(Render::getJobControlActionByNumber(option, 2), second);
        // The same codes by place; a place without a control gives none.
        QCOMPARE(Render::getJobControlActionByPoint(option, Render::visualJobActionRect(option, 1).center()),
                 Render::getJobActionsCount(option) >= 1 ? first : int(NoJobControlAction));
        // (2, 2) lies in the head's corner, outside every control.
        QCOMPARE(Render::getJobControlActionByPoint(option, QPoint(2, 2)), int(NoJobControlAction));
    }

    void titleAndBodyTexts()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        // Line breaks and runs of spaces fold into single spaces and the ends are trimmed, so "
        // Two\n  lines " becomes "Two lines".
        option.summary = QStringLiteral("  Two\n  lines ");
        QCOMPARE(Render::getTitleText(option), QStringLiteral("Two lines"));
        option.summary.clear();
        // An empty summary gives the generic title, but a card with an image is titled with the
        // application name instead.
        QCOMPARE(Render::getTitleText(option), QStringLiteral("Notification"));
        option.image = QImage(10, 10, QImage::Format_ARGB32);
        QCOMPARE(Render::getTitleText(option), QStringLiteral("Mail"));

        // A body of markup alone shows that the text is missing.
        option = CardFixture::option();
        // A body of markup with no text gets the placeholder text.
        option.body = QStringLiteral("<br/>");
        bool created = false;
        QTextDocument *document = Render::prepareBodyDescriptionTextDocument(option, 200, created);
        // created is true, so the caller owns the document and must delete it.
        QVERIFY(created);
        QCOMPARE(document->toPlainText(), QStringLiteral("Notification text missing"));
        delete document;
    }

    void groupTexts_data()
    {
        // Each row gives the jobs in the group, how many are completed, the overall percentage and
        // the expected body text.
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("percentage");
        QTest::addColumn<QString>("text");
        QTest::newRow("no jobs") << 0 << 0 << 0 << QStringLiteral("Group notifications: 7");
        // The application progress line appears only when the group has jobs. Once all of them are
        // completed, no overall line follows.
        QTest::newRow("all done") << 3 << 3 << 0 << QStringLiteral("Group notifications: 7\nApplication progress: 3 / 3");
        // An overall percentage of 0 is treated as unknown and shown as infinity.
        QTest::newRow("unknown progress") << 3 << 1 << 0 << QStringLiteral("Group notifications: 7\nApplication progress: 1 / 3\nOverall progress: ∞%");
        QTest::newRow("known progress") << 3 << 1 << 40 << QStringLiteral("Group notifications: 7\nApplication progress: 1 / 3\nOverall progress: 40 / 100%");
    }
    void groupTexts()
    {
        QFETCH(int, jobs);
        QFETCH(int, completed);
        QFETCH(int, percentage);
        QFETCH(QString, text);
        NotificationWidgetStyleOption option = CardFixture::option();
        option.isGroup = true;
        option.groupNotificationsCount = 7;
        option.groupJobsCount = jobs;
        option.groupCompletedJobsCount = completed;
        option.groupJobsPecentages = percentage;
        bool created = false;
        QTextDocument *document = Render::prepareBodyDescriptionTextDocument(option, 200, created);
        QCOMPARE(document->toPlainText(), text);
        delete document;
    }

    // An image of 1000 x 5 scales to 64 x 0: it is not drawn, and the summary
    // takes the whole body width.
    void slimImageIsNotDrawn()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.image = QImage(1000, 5, QImage::Format_ARGB32);
        option.image.fill(Qt::magenta);
        // Scaling 1000 wide to 64 gives a height of 5 x 64 / 1000 = 0.32, which truncates to 0. An
        // image with no height is unusable, so nothing magenta is painted and the summary keeps
        // the full 6 to 293 width.
        QCOMPARE(Render::getBodyImageSize(option), QSize(64, 0));
        QVERIFY(!Render::isBodyImageSizeUsable(option));
        QCOMPARE(Render::getTitleText(option), QStringLiteral("Mail"));
        const QRect summary = Render::visualSummaryRect(option);
        QCOMPARE(summary.left(), 6);
        QCOMPARE(summary.width(), 288);
        QCOMPARE(countPixels(paint(option), option.rect, Qt::magenta), 0);
    }

    void imageSummaryAndOrigin()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.image = QImage(32, 16, QImage::Format_ARGB32);
        option.image.fill(Qt::magenta);
        option.originName = QStringLiteral("Phone");
        // The image sits centred in a 64 pixel band at the body's left.
        const QRect summary = Render::visualSummaryRect(option);
        // The summary starts to the right of the image, with the description below it, aligned
        // with it, and the 12 pixel origin name line under the description.
        QCOMPARE(summary.left(), 6 + 32 - 1 + 6);
        QCOMPARE(summary.right(), 6 + 288 - 2);
        const QRect description = Render::visualDescriptionRect(option);
        QCOMPARE(description.left(), summary.left());
        QVERIFY(description.top() > summary.top());
        const QRect origin = Render::visualOriginNameRect(option);
        QCOMPARE(origin.height(), 12);
        QVERIFY(origin.top() >= description.top());
        const QImage painted = paint(option);
        // The window counted, 32 by 16 at (6, 62), lies where the image is drawn, so every pixel
        // in it must be magenta.
        QCOMPARE(countPixels(painted, QRect(6, 38 + 24, 32, 16), Qt::magenta), 32 * 16);
        // The card is at least as high as the image band.
        QVERIFY(Render::optimizeHeightForWidth(option, 288) >= 38 + 64 - 1);
    }

    void heightForWidth()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        // A 200-word body must add more than 60 pixels, and halving the width must make the card
        // taller still.
        const int shortCard = Render::optimizeHeightForWidth(option, 288);
        option.body = QStringLiteral("word ").repeated(200);
        const int longCard = Render::optimizeHeightForWidth(option, 288);
        QVERIFY(longCard > shortCard + 60);
        QVERIFY(Render::optimizeHeightForWidth(option, 144) > longCard);
        // A group adds both indicator lines twice over.
        option.body = QStringLiteral("Hello there");
        option.isGroup = true;
        option.groupNotificationsCount = 6;
        const QRect groupBody = Render::visualBodyRectByContext(option, 288);
        // The two 4 pixel lines are added twice over: 2 x (4 + 4) = 16 below the body.
        QCOMPARE(Render::optimizeHeightForWidth(option, 288), groupBody.bottom() + 16);
        // Lines: body of three lines of 15 x 0.975 plus the margins, then the spacing and the group lines.
        option.isGroup = false;
        // 3 x 15 x 0.975 = 43.875 pixels of text, plus the margins, gives 51.
        QCOMPARE(Render::visualBodyRectByLinesCount(option, 3), QRect(6, 38, 288, 51));
        // Below the body come 6 pixels of spacing and 8 for the group lines.
        QCOMPARE(Render::targetLinesHeight(option, 3), 38 + 51 + 6 + 8);
        option.actionLabels = QStringList {QStringLiteral("A"), QStringLiteral("B")};
        // Two stacked buttons add 2 x 23 for the buttons, 6 for the gap and 12 for the row's
        // padding.
        QCOMPARE(Render::targetLinesHeight(option, 3), 38 + 51 + 6 + 8 + 2 * 23 + 6 + 12);
        option.actionsOrientation = Qt::Horizontal;
        // Side by side they add one button height and the padding: 23 + 12.
        QCOMPARE(Render::targetLinesHeight(option, 3), 38 + 51 + 6 + 8 + 23 + 12);
    }

    void criticalCardColors()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.urgency = Notifications::CriticalUrgency;
        // Wide glyphs give the title plenty of pixels in the inverted text colour to count.
        option.summary = QStringLiteral("WWWWWWWW");
        const QImage painted = paint(option);
        const QRect head = Render::visualHeadBackgroundRect(option);
        // Row 2 lies inside the head background. A critical card paints it in the critical colour
        // and inverts its title text.
        QCOMPARE(QColor(painted.pixel(head.center().x(), 2)).rgb(), Render::criticalNotificationsColor().rgb());
        const QColor inverted = Render::invertColor(Render::textColor());
        QVERIFY(countPixels(painted, Render::visualTitleRect(option), inverted) > 10);

        option.urgency = Notifications::NormalUrgency;
        const QImage normal = paint(option);
        QCOMPARE(QColor(normal.pixel(head.center().x(), 2)).rgb(), Render::nonCriticalNotificationsColor().rgb());
        // A normal card uses the non-critical head colour and has no inverted pixels in its title.
        QCOMPARE(countPixels(normal, Render::visualTitleRect(option), inverted), 0);
    }

    void groupPaintsBothLines()
    {
        NotificationWidgetStyleOption option = CardFixture::option();
        option.isGroup = true;
        const QImage painted = paint(option);
        const QRect upper = Render::visualTopGroupIndicatorLineRect(option);
        const QRect lower = Render::visualBottomGroupIndicatorLineRect(option);
        // The upper line is painted in the darker background colour and the lower line in the
        // darkest.
        QCOMPARE(QColor(painted.pixel(upper.center())).rgb(), Render::darkerBackgroundColor().rgb());
        QCOMPARE(QColor(painted.pixel(lower.center())).rgb(), Render::darkestBackgroundColor().rgb());
    }

    void progressBarIsBusyAtZero_data()
    {
        QTest::addColumn<int>("percentage");
        QTest::addColumn<int>("maximum");
        // A percentage of 0 gives the style a maximum of 0, the busy bar that styles draw for
        // unknown progress; 50 gives a normal bar out of 100.
        QTest::newRow("unknown") << 0 << 0;
        QTest::newRow("half") << 50 << 100;
    }
    void progressBarIsBusyAtZero()
    {
        QFETCH(int, percentage);
        QFETCH(int, maximum);
        QWidget host;
        auto *style = new RecordingStyle;
        // The renderer draws the bar with the style of option.styleObject, so the host widget
        // carries the recording style.
        host.setStyle(style);
        NotificationWidgetStyleOption option = CardFixture::option();
        option.styleObject = &host;
        CardFixture::makeJob(option, running, KJob::Killable);
        option.percentage = percentage;
        paint(option);
        QCOMPARE(style->lastMaximum, maximum);
        QCOMPARE(style->lastProgress, percentage);
        delete style;
    }

    // Whatever a sender sends, the card paints inside its own rectangle and
    // nothing else, in reasonable time.
    void badInputStaysInsideTheCard_data()
    {
        QTest::addColumn<QString>("input");
        // Each row's name is also the key the test switches on below.
        for (const char *input : {"unbalanced markup",
                                  "1 MB body",
                                  "1 MB markup",
                                  "tall image",
                                  "wide image",
                                  "empty texts",
                                  "long labels",
                                  "huge job counters",
                                  "negative job counters",
                                  "icon path to a FIFO",
                                  "icon path missing",
                                  "short card with a picture",
                                  "tiny job card"}) {
            QTest::newRow(input) << QString::fromLatin1(input);
        }
    }
    void badInputStaysInsideTheCard()
    {
        QFETCH(QString, input);
        // The card sits at (20, 20) inside a 400 by 300 image, which leaves a margin on every side
        // to catch stray painting.
        NotificationWidgetStyleOption option = CardFixture::option(QRect(20, 20, 300, 200));
        if (input == QLatin1String("unbalanced markup")) {
            option.body = QStringLiteral("<b><i><a href='x'>open <table><tr><td>cell</b></u>&amp;&#x1F600;&bogus; <img src=\"/dev/zero\"/>");
        } else if (input == QLatin1String("1 MB body")) {
            // The body is passed through shortenedBody() first, so the renderer gets the shortened
            // text, not the full megabyte.
            option.body = NotificationWidgetStyleOption::shortenedBody(QStringLiteral("text ").repeated(200000));
        } else if (input == QLatin1String("1 MB markup")) {
            option.body = NotificationWidgetStyleOption::shortenedBody(QStringLiteral("<b>").repeated(350000));
        } else if (input == QLatin1String("tall image")) {
            option.image = QImage(1, 10000, QImage::Format_ARGB32);
        } else if (input == QLatin1String("wide image")) {
            option.image = QImage(10000, 1, QImage::Format_ARGB32);
        } else if (input == QLatin1String("empty texts")) {
            option.applicationName.clear();
            option.summary.clear();
            option.body.clear();
        } else if (input == QLatin1String("long labels")) {
            for (int i = 0; i < 7; ++i) {
                option.actionLabels << NotificationWidgetStyleOption::shortenedLine(QStringLiteral("y").repeated(10000));
            }
        } else if (input.endsWith(QLatin1String("job counters"))) {
            const bool huge = input.startsWith(QLatin1String("huge"));
            CardFixture::makeJob(option, running, both);
            // The huge case sets every counter to the largest quint64 and the percentage to
            // 100000. The negative case sets a percentage of -50 with zero counters.
            option.percentage = huge ? 100000 : -50;
            option.hasDetails = true;
            option.totalBytes = option.processedBytes = option.totalFiles = option.processedFiles = option.speed = huge ? ~0ULL : 0;
            option.totalDirectories = huge ? ~0ULL : 1;
            option.updateJobDetailsLinesCount();
            option.jobDetailsVisible = true;
        } else if (input == QLatin1String("icon path to a FIFO")) {
            QTemporaryDir dir;
            const QString fifo = dir.filePath(QStringLiteral("icon.png"));
            // mkfifo() returns 0 on success; a FIFO with that name and a .png suffix now stands
            // where an icon file would be.
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            // iconForName() must warn that the path is no regular file and fall back to the
            // default icon, which the cacheKey comparison confirms.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a regular file")));
            option.appIcon = NotificationWidgetStyleOption::iconForName(fifo);
            QCOMPARE(option.appIcon.cacheKey(), Resources::notificationDefaultApplicationIcon().cacheKey());
        } else if (input == QLatin1String("icon path missing")) {
            option.appIcon = NotificationWidgetStyleOption::iconForName(QStringLiteral("file:///nonexistent/icon.png"));
        } else if (input == QLatin1String("short card with a picture")) {
            // A card only 60 high gets a 64 pixel picture and a very long summary, so neither
            // fits.
            option.rect = QRect(20, 20, 300, 60);
            option.image = QImage(64, 64, QImage::Format_ARGB32);
            option.summary = QStringLiteral("long summary ").repeated(40);
        } else if (input == QLatin1String("tiny job card")) {
            // A 20 by 20 card still has a job with two controls and an action to place.
            option.rect = QRect(20, 20, 20, 20);
            CardFixture::makeJob(option, running, both);
            option.actionLabels << QStringLiteral("Open");
        }
        // The time limit covers both painting and the height computation.
        QElapsedTimer elapsed;
        elapsed.start();
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block, so it has finished before the pixels are read.
            QPainter painter(&image);
            Render::draw(option, &painter);
            Render::optimizeHeightForWidth(option, 288);
        }
        QVERIFY2(elapsed.elapsed() < 500, qPrintable(QString::number(elapsed.elapsed())));
        // Every pixel outside option.rect must still be fully transparent.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!option.rect.contains(x, y)) {
                    QCOMPARE(qAlpha(image.pixel(x, y)), 0);
                }
            }
        }
    }

    // The list fills its cards from model rows.
    void optionFromAModelRow()
    {
        // The row holds an over-long body, seven 10000-character labels and an icon name that
        // resolves to nothing.
        QStandardItemModel model;
        auto *row = new QStandardItem;
        row->setData(QStringLiteral("Files"), Notifications::ApplicationNameRole);
        row->setData(QStringLiteral("Copying"), Qt::DisplayRole);
        row->setData(QStringLiteral("x").repeated(5000), Notifications::BodyRole);
        row->setData(int(Notifications::CriticalUrgency), Notifications::UrgencyRole);
        row->setData(int(Notifications::JobType), Notifications::TypeRole);
        row->setData(55, Notifications::PercentageRole);
        row->setData(true, Notifications::SuspendableRole);
        row->setData(false, Notifications::KillableRole);
        row->setData(int(Notifications::JobStateSuspended), Notifications::JobStateRole);
        QStringList labels;
        for (int i = 0; i < 7; ++i) {
            labels << QStringLiteral("l").repeated(10000);
        }
        row->setData(labels, Notifications::ActionLabelsRole);
        row->setData(QStringLiteral("no-such-icon-anywhere"), Notifications::IconNameRole);
        model.appendRow(row);
        NotificationWidgetStyleOption option = CardFixture::option();
        option.merge(model.index(0, 0));
        QCOMPARE(option.applicationName, QStringLiteral("Files"));
        QCOMPARE(option.summary, QStringLiteral("Copying"));
        // The 5000-character body is shortened to at most 1000 characters plus the ellipsis.
        QVERIFY(option.body.size() <= 1001);
        // Only five labels are kept, each cut to 1024 characters plus the ellipsis.
        QCOMPARE(option.actionLabels.size(), 5);
        QCOMPARE(option.actionLabels.at(4).size(), 1025);
        QCOMPARE(option.urgency, int(Notifications::CriticalUrgency));
        QVERIFY(option.isJob);
        QCOMPARE(option.percentage, 55);
        // The capabilities come from the two role flags: suspendable set and killable cleared
        // leave only Suspendable.
        QCOMPARE(option.capabilities, int(KJob::Suspendable));
        QCOMPARE(option.jobState, suspended);
        // The row carries no detail counters, so no details are expected.
        QVERIFY(!option.hasDetails);
        option.loadAppIcon(model.index(0, 0));
        QVERIFY(!Resources::notificationDefaultApplicationIcon().isNull());
        // An icon name that resolves to nothing falls back to the default icon set in
        // initTestCase().
        QCOMPARE(option.appIcon.cacheKey(), Resources::notificationDefaultApplicationIcon().cacheKey());
    }

    // A body may show a picture from a local file, read safely and bounded.
    void bodyPicturesComeFromRegularFiles()
    {
        QTemporaryDir dir;
        QImage picture(2000, 20, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        // A 2000 by 20 picture saved to a real file is what the body's img tag points at.
        QVERIFY(picture.save(path));
        NotificationWidgetStyleOption option = CardFixture::option();
        option.body = QStringLiteral("<img src=\"file://%1\"/>").arg(path);
        const QImage painted = paint(option);
        // Decoded no wider than 256 pixels.
        const int shown = countPixels(painted, option.rect, Qt::magenta);
        // At most 256 pixels wide, the picture scales to a height of 20 x 256 / 2000 = 2.56, so at
        // most 256 x 3 magenta pixels can appear. More than 100 shows it was drawn at all.
        QVERIFY2(shown > 100 && shown <= 256 * 3, qPrintable(QString::number(shown)));

        // An img tag pointing at an endless device file must not hold up painting past the limit.
        option.body = QStringLiteral("before <img src=\"/dev/zero\"/> after");
        QElapsedTimer elapsed;
        elapsed.start();
        paint(option);
        QVERIFY(elapsed.elapsed() < 500);
    }

    void longTextsAreShortenedBeforeLayout()
    {
        const QString body = QStringLiteral("a&amp;b <b>bold</b> ").repeated(100);
        const QString shortened = NotificationWidgetStyleOption::shortenedBody(body);
        // At most 1000 characters are kept, followed by the ellipsis.
        QVERIFY(shortened.size() <= 1001);
        QVERIFY(shortened.endsWith(QStringLiteral("…")));
        // No tag or reference is left cut in half.
        const QString kept = shortened.chopped(1);
        // The last '<' comes before the last '>' and the last '&' before the last ';', so no cut
        // tag or reference is left open.
        QVERIFY(kept.lastIndexOf(QLatin1Char('<')) < kept.lastIndexOf(QLatin1Char('>')));
        QVERIFY(kept.lastIndexOf(QLatin1Char('&')) < kept.lastIndexOf(QLatin1Char(';')));
        // A body within the limits comes back unchanged.
        QCOMPARE(NotificationWidgetStyleOption::shortenedBody(QStringLiteral("short <b>body</b>")), QStringLiteral("short <b>body</b>"));
        // A lone "&" or "<" of the text is no cut tag or reference.
        const QString prose = QStringLiteral("Tom & Jerry: ") + QStringLiteral("w").repeated(1200);
        // Lone '&' and '<' characters in plain text are kept, and the text is cut at exactly 1000
        // characters plus the ellipsis.
        QCOMPARE(NotificationWidgetStyleOption::shortenedBody(prose).size(), 1001);
        const QString comparison = QStringLiteral("if a < b then ") + QStringLiteral("w").repeated(1200);
        QCOMPARE(NotificationWidgetStyleOption::shortenedBody(comparison).size(), 1001);
        // Markup-dense text is cut after fifty tags.
        QCOMPARE(NotificationWidgetStyleOption::shortenedBody(QStringLiteral("<i>").repeated(60)), QStringLiteral("<i>").repeated(50) + QStringLiteral("…"));
        // A single line is cut to 1024 characters plus the ellipsis.
        QCOMPARE(NotificationWidgetStyleOption::shortenedLine(QStringLiteral("z").repeated(5000)).size(), 1025);
    }

private:
    // Provides the theme file path that initTestCase() writes into. It is a member, so it exists
    // for every test in the class.
    ThemeFixture m_theme;
};

QTEST_MAIN(NotificationWidgetRenderTest)
#include "tst_notificationwidgetrender.moc"
