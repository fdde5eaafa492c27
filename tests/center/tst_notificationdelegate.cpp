// The list delegate's section headers over the real notification model:
// which rows start a section, how much height their header takes, what is
// painted there, and how the sections follow removals and the date.
#include "listfixture.h"

#include <notificationdelegate.h>
#include <notificationlistview.h>
#include <notificationwidgetrender.h>
#include <stylehelper.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

using N = NotificationManager::Notifications;

namespace {
// Every option rect and every painted image in these tests uses this width. The expected sizeHint
// width is compared against it too.
constexpr int width = 400;
// Ranks while critical notifications sort first.
constexpr int criticalRank = 0;
// Ranks of the dated sections in the sort model. In the strings sections() builds, "1@1" means
// today's section starts at row 1. After the date moves on one day, the same rows show up under
// yesterdayRank instead.
constexpr int todayRank = 1;
constexpr int yesterdayRank = 2;
} // namespace

class NotificationDelegateTest : public QObject
{
    Q_OBJECT

private:
    // Owns the notification models and the proxy that the view and delegate both hold. It is
    // therefore created first in init and reset last in cleanup.
    std::unique_ptr<ListFixture> list;
    std::unique_ptr<NotificationListView> view;
    // Only constructed with the view and the proxy; it is never installed with setItemDelegate.
    // The tests call its methods directly.
    std::unique_ptr<NotificationDelegate> delegate;
    // The date the delegate treats as current, read through the function set in init. Moving it
    // forward simulates crossing midnight without waiting for the clock.
    QDate today;

    // A row option with the test width and no height. initFrom copies the view's state, font and
    // palette, so the delegate measures with what it would get inside the view.
    QStyleOptionViewItem viewOption() const
    {
        QStyleOptionViewItem option;
        option.initFrom(view.get());
        option.widget = view.get();
        option.rect = QRect(0, 0, width, 0);
        return option;
    }

    // The height of the card alone.
    int cardHeight(const QModelIndex &index) const
    {
        // Merges the view's option and then the row's data into the card option, then asks the
        // render for the height at the test width. The tests expect sizeHint to be this height
        // plus any header band.
        NotificationWidgetStyleOption card(1);
        card.merge(viewOption());
        card.merge(index);
        return NotificationWidgetRender::optimizeHeightForWidth(card, width);
    }

    // The section starts, top to bottom: "rank@row".
    QString sections() const
    {
        QStringList parts;
        // Scans ranks -1 to 10 and skips any rank without a first row, so an empty string means no
        // sections at all. For example, one critical row then normal rows gives "0@0 1@1".
        for (int rank = -1; rank <= 10; ++rank) {
            const QModelIndex first = delegate->sortSectionFirstIndex(rank);
            if (first.isValid()) {
                parts << QStringLiteral("%1@%2").arg(rank).arg(first.row());
            }
        }
        return parts.join(QLatin1Char(' '));
    }

    // The section starts that a rebuild from scratch finds.
    QString rebuiltSections()
    {
        // A from-scratch rebuild must agree with the map kept up incrementally, so the tests
        // compare the two.
        delegate->rebuildSortSectionMap();
        return sections();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lets Notification values travel inside QVariant, which the models and signals used by
        // the fixture may need.
        qRegisterMetaType<Notification>();
        // The fixture's server must be up before any notification can be sent. If it is not, every
        // test in the case fails here.
        QVERIFY(ListFixture::startServer());
    }

    void init()
    {
        list = std::make_unique<ListFixture>();
        view = std::make_unique<NotificationListView>();
        view->setModel(list->proxy.get());
        // Made before the notifications arrive: the sections are built from
        // the insertions.
        delegate = std::make_unique<NotificationDelegate>(view.get(), list->proxy.get());
        // Taken once per test, so a run that crosses the real midnight still sees a single day.
        // checkCurrentDate reads the date through the function set on the next line.
        today = QDate::currentDate();
        delegate->setCurrentDateFunction([this] { return today; });
    }

    void cleanup()
    {
        // Destroyed in reverse order of creation, so nothing outlives the view or proxy it holds.
        delegate.reset();
        view.reset();
        list.reset();
    }

    void oneSectionHasNoHeader()
    {
        // Two normal notifications share today's section, which is also the topmost one. Neither
        // row gets a band or extra height, whether names are shown or hidden.
        list->notify(QStringLiteral("Mail"));
        list->notify(QStringLiteral("Chat"));
        QCOMPARE(sections(), QStringLiteral("1@0"));
        for (bool names : {true, false}) {
            delegate->setSortSectionNamesVisibled(names);
            for (int row = 0; row < 2; ++row) {
                const QModelIndex index = list->proxy->index(row, 0);
                QVERIFY(!delegate->sectionRect(QRect(0, 0, width, 300), index).isValid());
                QCOMPARE(delegate->sizeHint(viewOption(), index), QSize(width, cardHeight(index)));
            }
        }
    }

    void headersOfSections_data()
    {
        // Per row, "bands" is the height of the rect sectionRect returns and "extra" is what
        // sizeHint adds to the card height.
        QTest::addColumn<bool>("names");
        QTest::addColumn<QList<int>>("bands");
        QTest::addColumn<QList<int>>("extra");
        // Rows: critical (topmost section), today's first, today's second;
        // -1 stands for the height of a name label.
        QTest::newRow("names shown") << true << QList<int> {0, -1, 0} << QList<int> {0, -1, 0};
        // With names hidden, the critical row is still 10 pixels taller but has no band. Today's
        // first row has a 10-pixel band. The last row has neither.
        QTest::newRow("names hidden") << false << QList<int> {0, 10, 0} << QList<int> {10, 10, 0};
    }

    void headersOfSections()
    {
        QFETCH(bool, names);
        QFETCH(QList<int>, bands);
        QFETCH(QList<int>, extra);
        list->notify(QStringLiteral("Mail"));
        list->notify(QStringLiteral("Chat"));
        // Sent last but marked critical, so it sorts to row 0, ahead of the two normal ones.
        list->notify(QStringLiteral("Alarm"), true);
        delegate->setSortSectionNamesVisibled(names);
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
        QCOMPARE(rebuiltSections(), QStringLiteral("0@0 1@1"));

        const int label = delegate->sortSectionNameLabelHeight();
        // Checked against the same font-based formula, so a change on either side shows up here.
        QCOMPARE(label, QFontMetrics(StyleHelper::fontScaled(view->font(), 1.725)).height() + 20);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = list->proxy->index(row, 0);
            const int expectedBand = bands.at(row) == -1 ? label : bands.at(row);
            const int expectedExtra = extra.at(row) == -1 ? label : extra.at(row);
            // The rect is offset from the origin so the test can tell that the band sits at the
            // rect's own top-left.
            const QRect rect(5, 100, width, 300);
            const QRect band = delegate->sectionRect(rect, index);
            // An invalid rect counts as a band of height 0.
            QCOMPARE(band.isValid() ? band.height() : 0, expectedBand);
            if (band.isValid()) {
                QCOMPARE(band.topLeft(), rect.topLeft());
                QCOMPARE(band.width(), rect.width());
            }
            QCOMPARE(delegate->sizeHint(viewOption(), index).height(), cardHeight(index) + expectedExtra);
            // Expected false only for the critical row with names shown; every other row and
            // setting expects true.
            QCOMPARE(delegate->isShowSectionName(index), !(names && row == 0));
        }
    }

    // What the header of the second section looks like: its name in the
    // painter's pen, or a rule when names are hidden; the first section's
    // top stays free of both.
    void paintedHeaders_data()
    {
        // One row per setting of the section names.
        QTest::addColumn<bool>("names");
        QTest::newRow("names shown") << true;
        QTest::newRow("names hidden") << false;
    }

    void paintedHeaders()
    {
        QFETCH(bool, names);
        list->notify(QStringLiteral("Mail"));
        list->notify(QStringLiteral("Alarm"), true);
        delegate->setSortSectionNamesVisibled(names);
        // A pen colour that a white image starts without. Counting it counts what was drawn with
        // the painter's pen.
        const QColor pen(0, 255, 1);
        // Paints one row into an image exactly as large as its sizeHint, with the option rect
        // placed at the origin.
        auto render = [&](int row) {
            const QModelIndex index = list->proxy->index(row, 0);
            QStyleOptionViewItem option = viewOption();
            option.rect = QRect(QPoint(0, 0), delegate->sizeHint(option, index));
            QImage image(option.rect.size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(pen);
            delegate->paint(&painter, option, index);
            return image;
        };
        // The loops include bottom() and right(), which for a QRect are the last pixel row and
        // column inside it.
        auto penPixels = [&](const QImage &image, const QRect &area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    count += image.pixelColor(x, y) == pen ? 1 : 0;
                }
            }
            return count;
        };

        // Row 0 is the critical notification, at the top of the first section. Row 1 is Mail,
        // which starts today's section.
        const QImage first = render(0);
        const QImage second = render(1);
        const int band = names ? delegate->sortSectionNameLabelHeight() : 10;
        // The top three pixel rows of the first section carry neither a name nor a rule.
        QCOMPARE(penPixels(first, QRect(0, 0, width, 3)), 0);
        if (names) {
            // More than 20 pixels in the pen colour is taken as text having been drawn in the
            // band.
            QVERIFY(penPixels(second, QRect(0, 0, width, band)) > 20);
            // Centred: the name stays inside the band's inner margins.
            QCOMPARE(penPixels(second, QRect(0, 0, width, 10)), 0);
        } else {
            // A 3-pixel rule at the top, from 10 pixels in on each side.
            QCOMPARE(second.pixelColor(width / 2, 0), pen);
            // Row 4 lies below the 3-pixel rule. Columns 4 and width - 5 lie outside its 10-pixel
            // insets.
            QCOMPARE(second.pixelColor(width / 2, 4), QColor(Qt::white));
            QCOMPARE(second.pixelColor(4, 0), QColor(Qt::white));
            QCOMPARE(second.pixelColor(width - 5, 0), QColor(Qt::white));
        }
    }

    // Six Mail notifications collapse into one group row under today's section. Opening the group
    // shows its rows in a flat list with no sections.
    void openGroupHasNoSections()
    {
        list->notify(QStringLiteral("Alarm"), true);
        for (int i = 0; i < 6; ++i) {
            list->notify(QStringLiteral("Mail"));
        }
        // Polled: the row count reaches 2 only once the Mail notifications have been folded into a
        // group.
        QTRY_COMPARE_WITH_TIMEOUT(list->proxy->rowCount(), 2, 5000);
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
        const QModelIndex group = list->proxy->index(1, 0);
        QVERIFY(group.data(N::IsGroupRole).toBool());

        // Swaps the proxy to the group's six rows; the critical row is not among them.
        list->proxy->showGroupNotifications(group);
        QCOMPARE(list->proxy->rowCount(), 6);
        QCOMPARE(sections(), QString());
        // The rows of the group came in through removals and insertions: the
        // maps are rebuilt on the next pass.
        QTRY_COMPARE(delegate->sortSectionFirstRank(), NotificationDelegate::NoSortSection);
        // No row of the open group may gain a band or extra height, with names shown or hidden.
        for (bool names : {true, false}) {
            delegate->setSortSectionNamesVisibled(names);
            for (int row = 0; row < list->proxy->rowCount(); ++row) {
                const QModelIndex index = list->proxy->index(row, 0);
                QVERIFY(!delegate->sectionRect(QRect(0, 0, width, 300), index).isValid());
                QVERIFY(delegate->isShowSectionName(index));
                QCOMPARE(delegate->sizeHint(viewOption(), index).height(), cardHeight(index));
            }
        }

        // Going back to all notifications restores the same two sections.
        list->proxy->showAllNotifications();
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
    }

    // Given notifications (c = critical, n = normal, oldest first), when
    // one is closed, then the sections right after the removal (before the
    // queued rebuild) and after the rebuild are as expected.
    void sectionsFollowRemovals_data()
    {
        // The closed column indexes the notifications in sending order, not in row order.
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("sectionsAfter");
        QTest::addColumn<int>("firstRankAfter");
        // Rows sort critical first, then newest first.
        QTest::newRow("first row hands the section on") << "ccn" << 1 << "0@0 1@1" << criticalRank;
        // Rows sort as c, n2, n1. Closing n2 (row 1) moves n1 up into today's first row.
        QTest::newRow("first of today hands it on") << "cnn" << 2 << "0@0 1@1" << criticalRank;
        QTest::newRow("last section goes") << "cn" << 1 << "0@0" << criticalRank;
        // Closing the only critical row lets today's section start at row 0 and become the first
        // rank.
        QTest::newRow("first section goes") << "cn" << 0 << "1@0" << todayRank;
        QTest::newRow("only row goes") << "n" << 0 << "" << NotificationDelegate::NoSortSection;
    }

    void sectionsFollowRemovals()
    {
        QFETCH(QString, given);
        QFETCH(int, closed);
        QFETCH(QString, sectionsAfter);
        QFETCH(int, firstRankAfter);
        // Ids are kept in sending order, so each position in "given" is also the position of its
        // id in ids.
        QList<uint> ids;
        for (const QChar kind : given) {
            ids << list->notify(QStringLiteral("App %1").arg(ids.size()), kind == QLatin1Char('c'));
            // A zero id means the notification was not accepted.
            QVERIFY(ids.last());
        }
        const QString before = sections();
        QCOMPARE(rebuiltSections(), before);

        QString afterRemoval;
        // -2 marks that the slot never ran, as distinct from any rank the delegate reports.
        int firstRankAfterRemoval = -2;
        // Records the sections while rows are being removed, before the queued rebuild has run.
        const QMetaObject::Connection watch = connect(list->proxy.get(), &QAbstractItemModel::rowsRemoved, this, [&] {
            afterRemoval = sections();
            firstRankAfterRemoval = delegate->sortSectionFirstRank();
        });
        list->close(ids.at(closed));
        QTRY_COMPARE_WITH_TIMEOUT(list->proxy->rowCount(), given.size() - 1, 5000);
        // The slot captures locals by reference, so it is disconnected before they go out of
        // scope.
        disconnect(watch);
        QCOMPARE(afterRemoval, sectionsAfter);
        QCOMPARE(firstRankAfterRemoval, firstRankAfter);
        // Waits for the queued rebuild. It must leave the same result the removal already
        // produced.
        QTRY_COMPARE(sections(), sectionsAfter);
        QCOMPARE(delegate->sortSectionFirstRank(), firstRankAfter);
        QCOMPARE(rebuiltSections(), sectionsAfter);
    }

    // Without critical notifications first, they belong to their day.
    void sortModeChangeRecomputesSections()
    {
        // With critical notifications sorted first, the critical row gets rank 0 and Mail today's
        // rank.
        list->notify(QStringLiteral("Mail"));
        list->notify(QStringLiteral("Alarm"), true);
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
        list->proxy->sortFilterModel()->setShowCriticalNotificationsOnFirst(false);
        // After the switch, a single section at rank 0 covers both rows, so row 1 loses its band.
        QCOMPARE(sections(), QStringLiteral("0@0"));
        QVERIFY(!delegate->sectionRect(QRect(0, 0, width, 300), list->proxy->index(1, 0)).isValid());
        list->proxy->sortFilterModel()->setShowCriticalNotificationsOnFirst(true);
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
    }

    void crossingMidnightRecomputesSections()
    {
        list->notify(QStringLiteral("Mail"));
        list->notify(QStringLiteral("Alarm"), true);
        QCOMPARE(sections(), QStringLiteral("0@0 1@1"));
        // Counts layout changes, to tell a date check that did nothing from one that re-sorted.
        QSignalSpy layouts(list->proxy.get(), &QAbstractItemModel::layoutChanged);

        // The same day: nothing to do.
        delegate->checkCurrentDate();
        QCOMPARE(layouts.count(), 0);

        // One day later, the critical row keeps rank 0 while Mail, created on the old day, moves
        // to yesterdayRank at row 1.
        today = today.addDays(1);
        delegate->checkCurrentDate();
        QVERIFY(layouts.count() > 0);
        QCOMPARE(delegate->currentDate(), today);
        QCOMPARE(sections(), QStringLiteral("0@0 2@1"));
        QCOMPARE(list->proxy->sortFilterModel()->sortSectionRankName(yesterdayRank), QStringLiteral("Yesterday"));

        // Sections off: no date watching, no sections.
        delegate->setSortSectionEnabled(false);
        QCOMPARE(sections(), QString());
        delegate->setSortSectionEnabled(true);
        QCOMPARE(sections(), QStringLiteral("0@0 2@1"));
    }
};

// QTEST_MAIN supplies main() and creates the application object the widgets need.
QTEST_MAIN(NotificationDelegateTest)
#include "tst_notificationdelegate.moc"
