/*
 * Drives a real, shown NotificationWidget with simulated mouse presses, releases and key clicks,
 * and checks which signal comes out first. Targets are found through the NotificationWidgetRender
 * geometry functions, applied to a style option initialised from the live widget, so every click
 * lands where the renderer says a region is. Each test gets a fresh 320 by 240 widget from init(),
 * which cleanup() destroys. click() and the keyboard test connect recorders that write one token
 * per emitted signal into m_events, and the test reads back the first token. Sample notifications
 * come from the two helpers in the anonymous namespace.
 */
#include "cardfixture.h"
#include "notificationwidget.h"
#include "notificationwidgetrender.h"

#include <settings.h>

#include <notificationmanager/notifications.h>

#include <KJob>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

using Render = NotificationWidgetRender;
using NotificationManager::Notifications;

namespace {
// Builds a plain notification whose body holds one anchor around the word "inbox", which pointOf()
// searches for to find the link. It also gets `actions` name and label pairs; with the default 0
// both lists are empty and the card shows no buttons.
Notification record(int actions = 0)
{
    Notification notification;
    notification.setApplicationName(QStringLiteral("Mail"));
    notification.setSummary(QStringLiteral("New message"));
    notification.setBody(QStringLiteral("Read it at <a href=\"https://example.org/inbox\">the inbox</a> now"));
    notification.setCreated(QDateTime::currentDateTime());
    QStringList names;
    QStringList labels;
    // Names and labels are built in step, so button i carries the name "action-i"; the tests
    // therefore expect "action:action-1" from the second button.
    for (int i = 0; i < actions; ++i) {
        names << QStringLiteral("action-%1").arg(i);
        labels << QStringLiteral("Label %1").arg(i);
    }
    notification.setActionNames(names);
    notification.setActionLabels(labels);
    return notification;
}

// Starts from record(), so the card has no action buttons, and makes it a job with the given state
// and capabilities. It sets 40 percent and 3 total against 1 processed file, giving the renderer
// file counters for the details part of the card.
Notification job(KJob::Capabilities capabilities, Notifications::JobState state)
{
    Notification notification = record();
    notification.setIsJob(true);
    notification.setJobState(state);
    notification.setCapabilities(capabilities);
    notification.setPercentage(40);
    notification.hasDetails(true);
    notification.setTotalFiles(3);
    notification.setProcessedFiles(1);
    return notification;
}
} // namespace

// The card widget on the display, driven with mouse and keys as a user would.
class NotificationWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Colours are loaded before any widget paints, and the fixture font is set application-wide so
    // the renderer's rectangles match those the widget uses.
    void initTestCase()
    {
        Settings::instance()->updateColorTheme();
        QApplication::setFont(CardFixture::font());
    }

    void init()
    {
        // A new widget per test keeps details state, focus and signal connections from leaking
        // between data rows.
        m_widget.reset(new NotificationWidget(nullptr));
        m_widget->resize(320, 240);
        m_widget->show();
        // Input and tooltip events are only sent once the window is exposed, so they reach a
        // mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    }

    // Destroying the widget also drops every connection it is the sender of, including the
    // recorders made by startRecording().
    void cleanup() { m_widget.reset(); }

    // Press and release on the same place of each region.
    void clicksOnEachRegion_data()
    {
        // An empty expected signal means nothing was emitted: click() then returns
        // m_events.value(0), which is a null QString on an empty list.
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("signal");
        QTest::newRow("close button") << QStringLiteral("close") << QStringLiteral("closed");
        QTest::newRow("link") << QStringLiteral("link") << QStringLiteral("link:https://example.org/inbox");
        QTest::newRow("card") << QStringLiteral("title") << QStringLiteral("clicked");
        QTest::newRow("action") << QStringLiteral("action1") << QStringLiteral("action:action-1");
        // "between" is 3 pixels below the first action button, in the gap before the second one; a
        // press there sends nothing, not even clicked.
        QTest::newRow("between actions") << QStringLiteral("between") << QString();
        QTest::newRow("job control") << QStringLiteral("control1") << QStringLiteral("job:1");
        QTest::newRow("details toggle") << QStringLiteral("toggle") << QStringLiteral("details");
    }
    void clicksOnEachRegion()
    {
        QFETCH(QString, region);
        QFETCH(QString, signal);
        // The job regions need a job with both Killable and Suspendable, so that control 1 and the
        // details toggle exist. Every other row uses a record with 3 actions, so that "action1"
        // and the gap below action 0 exist.
        const bool isJob = region.startsWith(QLatin1String("control")) || region == QLatin1String("toggle");
        m_widget->updateNotification(isJob ? job(KJob::Killable | KJob::Suspendable, Notifications::JobStateRunning) : record(3));
        const QPoint point = pointOf(region);
        // Press and release at one point, the plain click a user makes.
        QCOMPARE(click(point, point), signal);
    }

    void pressHereReleaseThere_data()
    {
        // The rows set the rule for presses that move. An action fires only when it is released on
        // the same button. A press on the card that is released on the link opens the link. A
        // release past the end of the link's line, or a move between the card and the close button
        // in either direction, sends nothing. A release outside the widget after a press on the
        // card still sends clicked.
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("signal");
        QTest::newRow("another action") << QStringLiteral("action0") << QStringLiteral("action1") << QString();
        QTest::newRow("same action") << QStringLiteral("action2") << QStringLiteral("action2") << QStringLiteral("action:action-2");
        QTest::newRow("card, then a link") << QStringLiteral("title") << QStringLiteral("link") << QStringLiteral("link:https://example.org/inbox");
        QTest::newRow("link, then past its line") << QStringLiteral("link") << QStringLiteral("linkLineEnd") << QString();
        QTest::newRow("card, then close") << QStringLiteral("title") << QStringLiteral("close") << QString();
        QTest::newRow("close, then card") << QStringLiteral("close") << QStringLiteral("title") << QString();
        QTest::newRow("card, then outside") << QStringLiteral("title") << QStringLiteral("outside") << QStringLiteral("clicked");
    }
    void pressHereReleaseThere()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, released);
        QFETCH(QString, signal);
        Notification notification = record(3);
        // One line of text ending in a link, so that its line has room after it.
        notification.setBody(QStringLiteral("See <a href=\"https://example.org/inbox\">inbox</a>"));
        m_widget->updateNotification(notification);
        // Both points come from the same widget state, after updateNotification() has laid out the
        // one-line body.
        QCOMPARE(click(pointOf(pressed), pointOf(released)), signal);
    }

    // Pressing pause and releasing on stop runs the pressed control.
    void jobControlKeepsThePressedCode()
    {
        // With both capabilities and a running job, control 2 is pressed and control 1 is released
        // on; the emitted code is still control 2's.
        m_widget->updateNotification(job(KJob::Killable | KJob::Suspendable, Notifications::JobStateRunning));
        QCOMPARE(click(pointOf(QStringLiteral("control2")), pointOf(QStringLiteral("control1"))), QStringLiteral("job:2"));
        // A job that can only be suspended and is suspended has a single control, at position 1,
        // whose code here is 3 rather than the 1 sent by control 1 in the first case.
        m_widget->updateNotification(job(KJob::Suspendable, Notifications::JobStateSuspended));
        QCOMPARE(click(pointOf(QStringLiteral("control1")), pointOf(QStringLiteral("control1"))), QStringLiteral("job:3"));
    }

    void detailsToggleFlips()
    {
        // The details start hidden, and every click on the toggle flips them.
        m_widget->updateNotification(job(KJob::Killable, Notifications::JobStateRunning));
        QVERIFY(!m_widget->isJobDetailsVisible());
        const QPoint toggle = pointOf(QStringLiteral("toggle"));
        click(toggle, toggle);
        QVERIFY(m_widget->isJobDetailsVisible());
        click(toggle, toggle);
        QVERIFY(!m_widget->isJobDetailsVisible());
    }

    void otherButtonsDoNothing()
    {
        // Right and middle clicks on the close button and on the card must emit neither clicked
        // nor closed.
        m_widget->updateNotification(record(1));
        QSignalSpy clicked(m_widget.get(), &NotificationWidget::clicked);
        QSignalSpy closed(m_widget.get(), &NotificationWidget::closed);
        QTest::mouseClick(m_widget.get(), Qt::RightButton, Qt::NoModifier, pointOf(QStringLiteral("close")));
        QTest::mouseClick(m_widget.get(), Qt::MiddleButton, Qt::NoModifier, pointOf(QStringLiteral("title")));
        QCOMPARE(clicked.count() + closed.count(), 0);
    }

    void keyboardMovesAmongActions_data()
    {
        // Each row gives the number of actions, the orientation, the keys pressed in order and the
        // first expected event. "clicked" means Return activated the card itself because no action
        // was highlighted.
        QTest::addColumn<int>("actions");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("signal");
        // When nothing is highlighted, Up (or Left on a horizontal row) jumps to the last action
        // and Down (or Right) jumps to the first. Moves clamp at the ends, so Up then Down from
        // the last action stays there.
        QTest::newRow("up selects the last") << 2 << int(Qt::Vertical) << QList<int> {Qt::Key_Up, Qt::Key_Return} << QStringLiteral("action:action-1");
        QTest::newRow("down selects the first") << 2 << int(Qt::Vertical) << QList<int> {Qt::Key_Down, Qt::Key_Return} << QStringLiteral("action:action-0");
        QTest::newRow("down past the last stays") << 2 << int(Qt::Vertical) << QList<int> {Qt::Key_Up, Qt::Key_Down, Qt::Key_Space}
                                                  << QStringLiteral("action:action-1");
        // Right has no effect on a vertical list, so nothing is highlighted and Return activates
        // the card.
        QTest::newRow("right on vertical does nothing") << 2 << int(Qt::Vertical) << QList<int> {Qt::Key_Right, Qt::Key_Return} << QStringLiteral("clicked");
        QTest::newRow("right on horizontal") << 3 << int(Qt::Horizontal) << QList<int> {Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter}
                                             << QStringLiteral("action:action-1");
        QTest::newRow("left from none selects the last")
            << 3 << int(Qt::Horizontal) << QList<int> {Qt::Key_Left, Qt::Key_Return} << QStringLiteral("action:action-2");
        // Seven actions show five: the highlight stops at the fifth.
        QTest::newRow("five of seven") << 7 << int(Qt::Vertical) << QList<int> {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return} << QStringLiteral("action:action-4");
        // Return alone activates the card, because no key has highlighted an action.
        QTest::newRow("nothing selected") << 2 << int(Qt::Vertical) << QList<int> {Qt::Key_Return} << QStringLiteral("clicked");
    }
    void keyboardMovesAmongActions()
    {
        QFETCH(int, actions);
        QFETCH(int, orientation);
        QFETCH(QList<int>, keys);
        QFETCH(QString, signal);
        m_widget->updateNotification(record(actions));
        // With 3 actions the horizontal rows use Left and Right; vertical rows use Up and Down.
        m_widget->setActionsOrientation(Qt::Orientation(orientation));
        // The widget is made focusable and given focus before keys are sent. QTRY_VERIFY waits
        // because window activation finishes asynchronously.
        m_widget->setFocusPolicy(Qt::StrongFocus);
        m_widget->activateWindow();
        m_widget->setFocus();
        QTRY_VERIFY(m_widget->hasFocus());
        // Recording starts after the setup, so only events caused by the keys below are counted.
        startRecording();
        for (int key : qAsConst(keys)) {
            QTest::keyClick(m_widget.get(), Qt::Key(key));
        }
        // Only the first event matters; a row that expects nothing would compare against the null
        // QString from value(0).
        QCOMPARE(m_events.value(0), signal);
    }

    // A tooltip shows only where text is cut short. A fitting title gives none, while the icon
    // always names the application and the head time always has one.
    void tooltipsOnlyForElidedTexts()
    {
        Notification notification = record(1);
        m_widget->updateNotification(notification);
        QVERIFY(!showsTooltip(QStringLiteral("title")));
        QCOMPARE(tooltipAt(QStringLiteral("icon")), QStringLiteral("Mail"));
        QVERIFY(!tooltipAt(QStringLiteral("time")).isEmpty());

        const QString longTitle = QStringLiteral("A summary far too long to fit on the card's single title line");
        const QString longLabel = QStringLiteral("An action label far too long for its button on this card, really");
        notification.setSummary(longTitle);
        notification.setActionLabels({longLabel});
        m_widget->updateNotification(notification);
        // Once the summary and label are too long to fit, the full strings come back as tooltips.
        QCOMPARE(tooltipAt(QStringLiteral("title")), longTitle);
        QCOMPARE(tooltipAt(QStringLiteral("action0")), longLabel);

        // A pop-up card shows no tooltip over the time.
        NotificationWidget popup(nullptr, NotificationWidget::PopupCard);
        // The popup is sized like m_widget, and the option is initialised after show(), so the
        // time rectangle is taken from the shown popup.
        popup.resize(320, 240);
        popup.updateNotification(notification);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        NotificationWidgetStyleOption option;
        option.init(&popup);
        // The previous tooltip goes after a short delay.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        // The event is built from the popup's own time rectangle, mapped to global coordinates
        // just as tooltipAt() does for m_widget.
        QHelpEvent event(QEvent::ToolTip, Render::visualTimeRect(option).center(), popup.mapToGlobal(Render::visualTimeRect(option).center()));
        QApplication::sendEvent(&popup, &event);
        QVERIFY(!QToolTip::isVisible());
    }

    // Links take the link color of the current palette, also after it changes.
    void linkColorFollowsThePalette()
    {
        // The body document is read after a repaint, which applies the palette's link colour to
        // the anchor markup.
        m_widget->updateNotification(record());
        m_widget->repaint();
        const QString before = Render::anchorColor().name();
        QVERIFY(m_widget->bodyTextDocument()->toHtml().contains(before));
        const QPalette original = QApplication::palette();
        QPalette palette = original;
        // Any colour that differs from the default link colour will do; it only has to change
        // anchorColor().
        palette.setColor(QPalette::Link, QColor(QStringLiteral("#204060")));
        QApplication::setPalette(palette);
        const QString after = Render::anchorColor().name();
        m_widget->repaint();
        const QString html = m_widget->bodyTextDocument()->toHtml();
        // The original palette is restored before the checks, so a failing QVERIFY, which returns
        // at once, cannot leave the changed palette for later tests.
        QApplication::setPalette(original);
        QVERIFY(after != before);
        QVERIFY2(html.contains(after), qPrintable(html));
    }

    void linksShowAPointingHand()
    {
        // Hovering the link must switch the cursor to a pointing hand, and moving to the title
        // must switch it back. QTRY is used because the cursor is updated on mouse move events.
        m_widget->updateNotification(record());
        QTest::mouseMove(m_widget.get(), pointOf(QStringLiteral("link")));
        QTRY_COMPARE(m_widget->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(m_widget.get(), pointOf(QStringLiteral("title")));
        QTRY_VERIFY(m_widget->cursor().shape() != Qt::PointingHandCursor);
    }

private:
    // Clears m_events and connects one recorder per signal, which writes "closed", "clicked",
    // "link:" plus the URL, "action:" plus the id, or "job:" plus the control code. Connections
    // pile up on each call, so click() disconnects them again. The keyboard test calls this once
    // per fresh widget.
    void startRecording()
    {
        m_events.clear();
        connect(m_widget.get(), &NotificationWidget::closed, this, [this] { m_events << QStringLiteral("closed"); });
        connect(m_widget.get(), &NotificationWidget::clicked, this, [this] { m_events << QStringLiteral("clicked"); });
        connect(m_widget.get(), &NotificationWidget::linkActivated, this, [this](const QString &link) { m_events << QStringLiteral("link:") + link; });
        connect(m_widget.get(), &NotificationWidget::actionInvoked, this, [this](const Notification &, const QString &id) {
            m_events << QStringLiteral("action:") + id;
        });
        connect(m_widget.get(), &NotificationWidget::jobControlActionInvoked, this, [this](const Notification &, int code) {
            m_events << QStringLiteral("job:%1").arg(code);
        });
    }

    // What one press and release sends; "details" when it flipped the details.
    QString click(const QPoint &press, const QPoint &release)
    {
        // Recording begins before the press, so a signal sent on the press as well as one sent on
        // the release is caught.
        startRecording();
        // The details state is sampled before the click and compared after it, so a flip adds
        // "details" after any signal that was emitted.
        const bool details = m_widget->isJobDetailsVisible();
        QTest::mousePress(m_widget.get(), Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseRelease(m_widget.get(), Qt::LeftButton, Qt::NoModifier, release);
        // Removes every connection from the widget to this object, so the next click() does not
        // record each signal twice.
        disconnect(m_widget.get(), nullptr, this, nullptr);
        if (m_widget->isJobDetailsVisible() != details) {
            m_events << QStringLiteral("details");
        }
        return m_events.value(0);
    }

    // Built from the live widget, so its rectangle and state match what the widget paints right
    // now.
    NotificationWidgetStyleOption option() const
    {
        NotificationWidgetStyleOption option;
        option.init(m_widget.get());
        return option;
    }

    // Maps a region name to a point in widget coordinates. "actionN" and "controlN" take their
    // index from the suffix: "action1".mid(6) gives 1 and "control2".mid(7) gives 2. "outside"
    // lies 20 pixels right of the widget. Any name not matched above is treated as the link.
    QPoint pointOf(const QString &region) const
    {
        const NotificationWidgetStyleOption o = option();
        if (region == QLatin1String("close")) {
            return Render::visualCloseButtonRect(o).center();
        }
        if (region == QLatin1String("toggle")) {
            return Render::visualJobDetailsShowButtonRect(o).center();
        }
        if (region == QLatin1String("title")) {
            return Render::visualTitleRect(o).center();
        }
        if (region == QLatin1String("icon")) {
            return Render::visualAppIconRect(o).center();
        }
        if (region == QLatin1String("time")) {
            return Render::visualTimeRect(o).center();
        }
        if (region == QLatin1String("outside")) {
            return QPoint(m_widget->width() + 20, m_widget->height() / 2);
        }
        if (region.startsWith(QLatin1String("action"))) {
            return Render::visualActionRect(o, region.mid(6).toInt()).center();
        }
        if (region == QLatin1String("between")) {
            return QPoint(Render::visualActionRect(o, 0).center().x(), Render::visualActionRect(o, 0).bottom() + 3);
        }
        if (region.startsWith(QLatin1String("control"))) {
            return Render::visualJobActionRect(o, region.mid(7).toInt()).center();
        }
        // A link: the middle of the anchor's text in the body document.
        const QRect description = Render::visualDescriptionRect(o);
        QTextDocument *document = m_widget->bodyTextDocument();
        const int linkPosition = document->toPlainText().indexOf(QLatin1String("inbox"));
        QTextCursor cursor(document);
        cursor.setPosition(linkPosition + 2);
        const QRectF line = document->documentLayout()->blockBoundingRect(cursor.block());
        const QTextLine textLine = cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
        const qreal x = textLine.cursorToX(cursor.positionInBlock());
        const QPoint inDocument(int(line.left() + x), int(line.top() + textLine.y() + textLine.height() / 2));
        // Same line height, but 4 pixels before the description's right edge. With the one-line
        // "See inbox" body this is past the end of the link.
        if (region == QLatin1String("linkLineEnd")) {
            return description.topLeft() + QPoint(description.width() - 4, inDocument.y());
        }
        return description.topLeft() + inDocument;
    }

    // Hides any earlier tooltip and waits 50 ms, then sends a ToolTip help event with local and
    // global positions. It returns the shown text, or an empty string when no tooltip is visible.
    QString tooltipAt(const QString &region)
    {
        QToolTip::hideText();
        QTest::qWait(50);
        const QPoint point = pointOf(region);
        QHelpEvent event(QEvent::ToolTip, point, m_widget->mapToGlobal(point));
        QApplication::sendEvent(m_widget.get(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    bool showsTooltip(const QString &region) { return !tooltipAt(region).isEmpty(); }

    // Owned here; init() replaces it and cleanup() frees it.
    std::unique_ptr<NotificationWidget> m_widget;
    QStringList m_events;
};

// QTEST_MAIN creates the QApplication that widgets, tooltips and palettes need.
QTEST_MAIN(NotificationWidgetTest)
#include "tst_notificationwidget.moc"
