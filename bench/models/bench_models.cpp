// Measures what the model chain over the notification model costs:
//  - per inserted notification, with 100, 1000 and 10000 notifications
//    stored, through the real notification model fed by the server in
//    process (with and without the chain, so its own share shows);
//  - per job-progress update with 20 running jobs in a store of 1000, over
//    a stand-in model carrying the notification model's roles.
// Run: QT_QPA_PLATFORM=offscreen bench-models [--quick]
#include "modelfixture.h"

#include <notificationproxymodel.h>
#include <notificationsortfilterproxymodel.h>

#include <notificationmanager/notification.h>
#include <notificationmanager/notifications.h>
#include <notificationmanager/server.h>

#include <KDescendantsProxyModel>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSortFilterProxyModel>

#include <cstdio>

using N = NotificationManager::Notifications;

namespace {
// Never reset, so summaries and names keep growing across every call to insertion() in the
// process.
int serial = 0;

// With `applications` 50, serial 123 gives "App 23", so names repeat over 50 applications; with 0
// each notification gets a name of its own.
void addNotification(int applications)
{
    ++serial;
    NotificationManager::Notification notification;
    notification.setSummary(QStringLiteral("Message %1").arg(serial));
    notification.setBody(QStringLiteral("Body %1").arg(serial));
    notification.setApplicationName(applications > 0 ? QStringLiteral("App %1").arg(serial % applications) : QStringLiteral("App %1").arg(serial));
    // Inserted through the server singleton, not into a model directly.
    NotificationManager::Server::self().add(notification);
}

// Microseconds per insertion once `stored` notifications are in the store.
double insertion(int stored, int measured, int applications, bool withChain)
{
    N model;
    model.setShowExpired(true);
    model.setShowJobs(true);
    model.setUrgencies(N::LowUrgency | N::NormalUrgency | N::CriticalUrgency);
    // Only warns: a store still holding notifications from an earlier round would skew the numbers
    // but the round still runs.
    if (model.rowCount() != 0) {
        std::fprintf(stderr, "store not empty at start: %d\n", model.rowCount());
    }
    // Built in both runs but attached only with the chain, so the difference between the runs is
    // the chain's cost. The high limit keeps rows from being capped at 10000 stored.
    NotificationProxyModel proxy;
    proxy.setNotificationsLimit(1000000);
    if (withChain) {
        proxy.setSourceModel(&model);
    }
    // Filling the store is not timed; only the `measured` insertions after it are.
    for (int i = 0; i < stored; ++i) {
        addNotification(applications);
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < measured; ++i) {
        addNotification(applications);
    }
    // For example 4,000,000 ns over 200 insertions: 4,000,000 / 1000 / 200 = 20 us each.
    const double perInsertion = timer.nsecsElapsed() / 1000.0 / measured;
    if (withChain && proxy.rowCount() == 0) {
        std::fprintf(stderr, "chain is empty!\n");
    }
    return perInsertion;
}

// Microseconds per progress update of one of 20 running jobs.
double jobUpdate(int stored, int updates, bool groupOpen)
{
    FixtureModel source;
    NotificationSortFilterProxyModel sortFilter;
    sortFilter.setShowCriticalNotificationsOnFirst(true);
    sortFilter.setSourceModel(&source);
    KDescendantsProxyModel flat;
    flat.setSourceModel(&sortFilter);
    QSortFilterProxyModel view;
    view.setSourceModel(&flat);
    QList<QStandardItem *> jobs;
    // The 20 job rows come last, after `stored - 20` rows spread over 50 application names.
    for (int i = 0; i < stored - 20; ++i) {
        source.add(QStringLiteral("App%1").arg(i % 50));
    }
    for (int i = 0; i < 20; ++i) {
        jobs << source.add(QStringLiteral("*Copier"));
    }
    if (groupOpen) {
        for (int row = 0; row < sortFilter.rowCount(); ++row) {
            const QModelIndex index = sortFilter.index(row, 0);
            // Expands only rows of the sort-filter level whose application name is "Copier".
            if (index.data(N::ApplicationNameRole).toString() == QLatin1String("Copier")) {
                sortFilter.setData(index, true, N::IsGroupExpandedRole);
            }
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < updates; ++i) {
        // `i % 20` cycles through the jobs and `i % 101` through 0..100; for i = 205 job 5 gets 3.
        jobs.at(i % 20)->setData(i % 101, N::PercentageRole);
    }
    return timer.nsecsElapsed() / 1000.0 / updates;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    std::printf("%-8s %-22s %14s %14s %14s\n", "stored", "applications", "chain us", "model us", "chain share");
    for (int stored : {100, 1000, 10000}) {
        if (quick && stored > 1000) {
            break;
        }
        // Fewer insertions are timed at 10000 stored.
        const int measured = stored >= 10000 ? 100 : 200;
        for (int applications : {50, 0}) {
            const double without = insertion(stored, measured, applications, false);
            const double with = insertion(stored, measured, applications, true);
            // The last column is the difference with chain minus without, the chain's own share in
            // microseconds.
            std::printf("%-8d %-22s %14.1f %14.1f %14.1f\n", stored, applications ? "50" : "all different", with, without, with - without);
            std::fflush(stdout);
        }
    }
    // `--quick` does not shorten this part.
    for (int stored : {1000, 10000}) {
        for (bool open : {false, true}) {
            std::printf(
                "job progress update, 20 running jobs, %d stored, group %s: %.1f us\n", stored, open ? "open" : "collapsed", jobUpdate(stored, 2000, open));
        }
    }
    return 0;
}
