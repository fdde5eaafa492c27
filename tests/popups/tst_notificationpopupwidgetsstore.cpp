// The per-application bookkeeping of pop-ups over rows of a stand-in model.
// New rows go to the top of the model, so every stored row moves down as the
// next one arrives: the store has to follow rows, not row numbers.
#include "modelfixture.h"

#include <notification.h>
#include <notificationpopupwidgetsstore.h>

#include <QHash>
#include <QSet>
#include <QTest>

using N = NotificationManager::Notifications;

class NotificationPopupWidgetsStoreTest : public QObject
{
    Q_OBJECT

private:
    FixtureModel *model = nullptr;
    NotificationPopupWidgetsStore *store = nullptr;

    // A new row at the top of the model.
    QPersistentModelIndex add(const QString &notation) { return QPersistentModelIndex(model->add(notation)->index()); }

    QPersistentModelIndex registered(const QString &notation)
    {
        const QPersistentModelIndex row = add(notation);
        store->registrationAppPopupWidgetIndex(row);
        return row;
    }

    unsigned idOf(const QModelIndex &row) const { return store->getAppIdentifier(NotificationPopupWidgetsStore::getAppIdentifierName(row)); }

private Q_SLOTS:
    void init()
    {
        model = new FixtureModel;
        store = new NotificationPopupWidgetsStore;
    }

    void cleanup()
    {
        delete store;
        delete model;
    }

    void identifierNameOfARow_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("name only") << "Mail"
                                   << "Mail #  # ";
        QTest::newRow("desktop entry") << "Mail/org.mail"
                                       << "Mail # org.mail # ";
        QTest::newRow("origin") << "Mail@host"
                                << "Mail #  # host";
        QTest::newRow("all three") << "Mail/org.mail@host"
                                   << "Mail # org.mail # host";
    }

    // Given a row, the name joins its application name, desktop entry and
    // origin; a record of the same row names the same application.
    void identifierNameOfARow()
    {
        QFETCH(QString, row);
        QFETCH(QString, name);
        const QPersistentModelIndex index = add(row);
        QCOMPARE(NotificationPopupWidgetsStore::getAppIdentifierName(index), name);

        Notification record;
        record.setApplicationName(index.data(N::ApplicationNameRole).toString());
        record.setDesktopEntry(index.data(N::DesktopEntryRole).toString());
        record.setOriginName(index.data(N::OriginNameRole).toString());
        QCOMPARE(NotificationPopupWidgetsStore::getAppIdentifierName(record), name);
    }

    void identifierNameWithoutAModel() { QCOMPARE(NotificationPopupWidgetsStore::getAppIdentifierName(QModelIndex()), QStringLiteral(" #  # ")); }

    // Applications are told apart by all three parts; each known one has a
    // positive identifier, an unknown one 0.
    void countsPerApplication()
    {
        QCOMPARE(store->getAppIdentifier(QStringLiteral("Mail #  # ")), 0u);
        QCOMPARE(store->getEqualAppPopupWidgetCount(0u), 0);
        const unsigned free = store->getFreeAppIdentifier();
        QVERIFY(free > 0);
        // Handing out a free value does not take it.
        QCOMPARE(store->getFreeAppIdentifier(), free);

        const QPersistentModelIndex mail1 = registered(QStringLiteral("Mail"));
        registered(QStringLiteral("Mail/org.mail"));
        registered(QStringLiteral("Mail@host"));
        const QPersistentModelIndex mail2 = registered(QStringLiteral("Mail"));
        QCOMPARE(idOf(mail1), free);
        QCOMPARE(idOf(mail2), free);
        QCOMPARE(store->getEqualAppPopupWidgetCount(mail1), 2);
        QCOMPARE(store->getEqualAppPopupWidgetCount(QStringLiteral("Mail # org.mail # ")), 1);
        QCOMPARE(store->getEqualAppPopupWidgetCount(QStringLiteral("Mail #  # host")), 1);
        QCOMPARE(store->getEqualAppPopupWidgetCount(QStringLiteral("Chat #  # ")), 0);
        QSet<unsigned> ids;
        for (const QString &name : {QStringLiteral("Mail #  # "), QStringLiteral("Mail # org.mail # "), QStringLiteral("Mail #  # host")}) {
            const unsigned id = store->getAppIdentifier(name);
            QVERIFY(id > 0);
            ids.insert(id);
        }
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(store->getFreeAppIdentifier()));
    }

    void identifiersAreNotReused_data()
    {
        QTest::addColumn<QString>("steps");
        // "+A1" registers row 1 of application A, "-A1" removes it again.
        QTest::newRow("alone") << "+A1 -A1 +A2 -A2 +A3";
        QTest::newRow("beside another") << "+A1 +B1 -A1 +A2 +C1";
        QTest::newRow("newest application leaves first") << "+A1 +B1 -B1 -A1 +A2 +B2";
        QTest::newRow("oldest application leaves first") << "+A1 +B1 -A1 -B1 +B2 +A2";
        QTest::newRow("row left over") << "+A1 +A2 -A1 +A3 -A2 -A3 +A4";
    }

    // Given a sequence of pop-ups coming and going, an application keeps its
    // identifier while it has a pop-up, and gets an identifier never handed
    // out before once it had none.
    void identifiersAreNotReused()
    {
        QFETCH(QString, steps);
        QHash<QString, QPersistentModelIndex> rows;
        QSet<unsigned> issued;
        QHash<QChar, unsigned> current;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            const QString label = step.mid(1);
            const QChar application = label.at(0);
            if (step.startsWith(QLatin1Char('+'))) {
                rows.insert(label, registered(QString(application)));
                const unsigned id = idOf(rows.value(label));
                QVERIFY2(id > 0, qPrintable(step));
                if (current.contains(application)) {
                    QCOMPARE(id, current.value(application));
                } else {
                    QVERIFY2(!issued.contains(id), qPrintable(QStringLiteral("%1 got %2 again").arg(step).arg(id)));
                    issued.insert(id);
                    current.insert(application, id);
                }
            } else {
                store->unregistrationAppPopupWidgetIndex(rows.take(label));
                const int left = store->getEqualAppPopupWidgetCount(QString(application) + QStringLiteral(" #  # "));
                if (left == 0) {
                    QCOMPARE(store->getAppIdentifier(QString(application) + QStringLiteral(" #  # ")), 0u);
                    QVERIFY(!store->getLastPopupWidgetIndex(current.value(application)).isValid());
                    current.remove(application);
                }
            }
        }
    }

    // Given three pop-ups of one application, the last pop-up is the newest;
    // when the newest leaves, the oldest remaining one takes its place, and
    // rows that are not the last leave without moving it.
    void lastPopupAfterRemoval()
    {
        const QPersistentModelIndex first = registered(QStringLiteral("Mail"));
        const QPersistentModelIndex second = registered(QStringLiteral("Mail"));
        const QPersistentModelIndex third = registered(QStringLiteral("Mail"));
        const QPersistentModelIndex fourth = registered(QStringLiteral("Mail"));
        const unsigned id = idOf(first);
        QCOMPARE(store->getLastPopupWidgetIndex(id), QModelIndex(fourth));

        store->unregistrationAppPopupWidgetIndex(second);
        QCOMPARE(store->getLastPopupWidgetIndex(id), QModelIndex(fourth));
        store->unregistrationAppPopupWidgetIndex(fourth);
        QCOMPARE(store->getLastPopupWidgetIndex(id), QModelIndex(first));
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 2);
        QCOMPARE(idOf(third), id);
    }

    // Replacing moves the application's last pop-up to a new row: the count
    // stays, the old row no longer counts, and the new row is the newest.
    void replaceLastPopup()
    {
        const QPersistentModelIndex first = registered(QStringLiteral("Mail"));
        const QPersistentModelIndex second = registered(QStringLiteral("Mail"));
        const unsigned id = idOf(first);
        const QPersistentModelIndex third = add(QStringLiteral("Mail"));

        QVERIFY(store->replaceLastPopupWidgetIndex(id, third));
        QCOMPARE(store->getLastPopupWidgetIndex(id), QModelIndex(third));
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 2);
        store->unregistrationAppPopupWidgetIndex(second);
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 2);
        store->unregistrationAppPopupWidgetIndex(third);
        QCOMPARE(store->getLastPopupWidgetIndex(id), QModelIndex(first));
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 1);
    }

    // No valid last row, no replacement: an unknown application, none at
    // all, or a last row the model has dropped meanwhile.
    void replaceWithoutLastPopup()
    {
        const QPersistentModelIndex other = add(QStringLiteral("Mail"));
        QVERIFY(!store->replaceLastPopupWidgetIndex(0, other));
        QVERIFY(!store->replaceLastPopupWidgetIndex(store->getFreeAppIdentifier(), other));

        const QPersistentModelIndex gone = registered(QStringLiteral("Chat"));
        const unsigned id = idOf(gone);
        QVERIFY(model->removeRow(gone.row()));
        QVERIFY(!store->replaceLastPopupWidgetIndex(id, other));
        QVERIFY(!store->getLastPopupWidgetIndex(id).isValid());
    }

    // A row whose sender data changed while it had a pop-up (a replacement
    // under another application name) still leaves the application it was
    // counted for.
    void rowChangedWhileRegistered()
    {
        const QPersistentModelIndex row = registered(QStringLiteral("Mail"));
        const unsigned id = idOf(row);
        QVERIFY(model->setData(row, QStringLiteral("Chat"), N::ApplicationNameRole));

        store->unregistrationAppPopupWidgetIndex(row);
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 0);
        QCOMPARE(store->getAppIdentifier(QStringLiteral("Mail #  # ")), 0u);
        QVERIFY(!store->getLastPopupWidgetIndex(id).isValid());
    }

    void clearKeepsTheLimit()
    {
        store->setMaxAppNotificationsCount(3);
        const QPersistentModelIndex row = registered(QStringLiteral("Mail"));
        registered(QStringLiteral("Chat"));
        const unsigned id = idOf(row);

        store->clear();
        QCOMPARE(store->maxAppNotificationsCount(), 3u);
        QCOMPARE(store->getEqualAppPopupWidgetCount(id), 0);
        QCOMPARE(idOf(row), 0u);
        QVERIFY(!store->getLastPopupWidgetIndex(id).isValid());
        // Nothing of the old rows is left to unregister.
        store->unregistrationAppPopupWidgetIndex(row);
        registered(QStringLiteral("Mail"));
        QCOMPARE(store->getEqualAppPopupWidgetCount(QStringLiteral("Mail #  # ")), 1);
    }
};

QTEST_GUILESS_MAIN(NotificationPopupWidgetsStoreTest)

#include "tst_notificationpopupwidgetsstore.moc"
