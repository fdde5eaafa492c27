/*
 * Turns the rows of a notifications model into pop-up widgets on the primary screen: the model's
 * signals feed a queue, a short coalescing timer drains it into widgets, and a second timer lays
 * the listed widgets out and animates them. Rows pass filters before they get a pop-up:
 * do-not-disturb with its critical policy, per-application and per-service pop-up settings rebuilt
 * each minute for their time intervals, a per-application pop-up limit that reuses the last
 * pop-up, and the lock-screen policy. The private class holds the shared state: the queue and its
 * index set, the ordered pop-up list and its row map, the running animations that keep sliding
 * pop-ups alive, and the row closes that wait for a slide-out to end. Sounds play on their own
 * thread through queued calls, and the session lock read from the screen saver switches count,
 * position, direction and timeout to their lock-screen settings.
 */
#include "notificationpopupscheduler.h"

#include "notificationpopupwidget.h"
#include "notificationpopupwidgetsstore.h"
#include "popupplacement.h"
#include "screensaverinterface.h"

#include <donotdisturbmode.h>
#include <notification.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>
#include <settings.h>
#include <systemsoundsplayer.h>
#include <vesknotificationssettings.h>

#include <notificationmanager/notifications.h>

#include <QApplication>
#include <QCursor>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSet>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTime>
#include <QTimer>

using NotificationManager::Notifications;

namespace {
// Values the sound player takes: how it plays (1), for whom (3), how long it
// may cache a sound (1), and the theme sound of a new notification (13).
const int soundPlayerMode = 1;
const int soundPlayerSource = 3;
const int soundCachePolicy = 1;
const int newNotificationSoundType = 13;

// Delays of the coalescing timers: the queue is drained 40 ms after the first change, the layout
// runs 250 ms after the first request, and while a repaint is pending a request later than 250 ms
// repaints at once.
const int queueDelayMs = 40;
const int placementDelayMs = 250;
const int repairThrottleMs = 250;

// A row's notification, told apart from a job of the same number (jobs are
// numbered on their own). Unlike a persistent index, it costs the model
// nothing while rows come and go.
quint64 rowKey(const QModelIndex &index)
{
    // Bit 32 holds the job flag and the low 32 bits hold the id, so job 7 gives 0x100000007 while
    // notification 7 gives 7.
    const bool job = index.data(Notifications::TypeRole).toInt() == Notifications::JobType;
    return (quint64(job) << 32) | index.data(Notifications::IdRole).toUInt();
}

// This must build the same key as the index overload, so that a key stored from a row matches the
// Notification read from that row.
quint64 rowKey(const Notification &notification)
{
    return (quint64(notification.isJob()) << 32) | notification.id();
}

// A notification's stored index is usable when it has a row, a column and a model.
bool isValidIndex(const QModelIndex &index)
{
    return index.row() >= 0 && index.column() >= 0 && index.model();
}

// Always becomes true and Never becomes false, and every other value gets no entry: {a: Always, b:
// Never, c: anything else} gives {a: true, b: false}, so lookups for c fall back to their default.
QMap<QString, bool> policyMap(const VeskNotifications::Settings::PolicyMap &policies)
{
    // "As everyone" leaves the decision to the shared setting: no entry.
    QMap<QString, bool> result;
    for (auto it = policies.cbegin(); it != policies.cend(); ++it) {
        if (it.value() == VeskNotifications::Settings::Always) {
            result.insert(it.key(), true);
        } else if (it.value() == VeskNotifications::Settings::Never) {
            result.insert(it.key(), false);
        }
    }
    return result;
}
} // namespace

// Holds the scheduler's state together with the sizing, counting and policy helpers the layout
// pass uses; q points back to the owner for disconnects.
class NotificationPopupSchedulerPrivate
{
public:
    using WidgetPointer = QSharedPointer<NotificationPopupWidget>;
    using AnimationPointer = QSharedPointer<QPropertyAnimation>;

    explicit NotificationPopupSchedulerPrivate(NotificationPopupScheduler *q)
        : q(q)
    {
    }

    // Gives an empty rect without a screen; every caller treats an area under 1x1 as no area at
    // all.
    QRect screenAvailableGeometry() const { return screen ? screen->availableGeometry() : QRect(); }

    // The option of a listed pop-up for sizing; the expanded one carries its
    // whole body. The widget's own text document is left alone.
    NotificationWidgetStyleOption sizingOption(const NotificationPopupWidget *widget, bool expanded) const
    {
        NotificationWidgetStyleOption option(popupWidgetsOption);
        option.init(widget);
        option.bodyTextDocument = nullptr;
        if (expanded) {
            // Only the expanded size uses the shortened full body; the collapsed size keeps the
            // body that init set.
            option.body = NotificationWidgetStyleOption::shortenedBody(widget->originalBody());
        }
        return option;
    }

    // The width comes from the settings' percentage, bounds and expand scale applied to the
    // available width. The height is the target line count (the action variant when the option has
    // actions), grown to the whole laid-out text when expanded, and then bounded by PopupPlacement
    // using one line's height and the available height.
    QSize popupWidgetFixedSize(const QRect &available, const NotificationWidgetStyleOption &option, bool expanded) const
    {
        const Settings *programSettings = Settings::instance();
        const int width = PopupPlacement::popupWidth(available.width(),
                                                     programSettings->preferredWidthPercentage(),
                                                     programSettings->minimumWidth(),
                                                     programSettings->maximumWidth(),
                                                     programSettings->expandWidthScale(),
                                                     expanded);
        const int lines = NotificationWidgetRender::getActionsCount(option) > 0 ? NotificationPopupWidget::defaultWithActionsTargetLinesCount()
                                                                                : NotificationPopupWidget::defaultTargetLinesCount();
        NotificationWidgetStyleOption sized(option);
        sized.rect = QRect(0, 0, width, 0);
        int height = NotificationWidgetRender::targetLinesHeight(sized, lines);
        if (expanded) {
            height = qMax(height, NotificationWidgetRender::optimizeHeightForWidth(sized, width));
        }
        return QSize(width, PopupPlacement::popupHeight(height, NotificationWidgetRender::targetLinesHeight(sized, 1), available.height()));
    }

    // 0 stands both for "count by screen height" and for a zero setting; showOption then sets no
    // count limit. On the locked screen the program's own lock-screen settings decide unless they
    // defer to the notification manager's, and a negative setting becomes 0.
    int currentMaxPopupCount() const
    {
        const Settings *programSettings = Settings::instance();
        if (sessionLock && !programSettings->veskLockScreenPopupCountFromNotificationManager()) {
            if (programSettings->isVeskLockScreenPopupCountByPrimaryScreenHeight()) {
                return 0;
            }
            return qMax(0, programSettings->veskLockScreenPopupCount());
        }
        if (settings->isPopupCountByPrimaryScreenHeight()) {
            return 0;
        }
        return qMax(0, settings->popupCount());
    }

    // The size is measured on a collapsed pop-up carrying the maximum number of actions, labelled
    // action_1 to action_N, so the count rests on the action-sized height.
    int currentMaxPopupCountByScreenHeight(const QRect &available) const
    {
        NotificationWidgetStyleOption option(popupWidgetsOption);
        QStringList labels;
        for (int i = 1; i <= NotificationWidgetRender::getActionsMaxCount(); ++i) {
            labels << QStringLiteral("action_%1").arg(i);
        }
        option.actionLabels = labels;
        return PopupPlacement::maxCountByHeight(available, popupWidgetFixedSize(available, option, false).height());
    }

    int popupDirection(Qt::Alignment location) const
    {
        return PopupPlacement::direction(
            sessionLock, Settings::instance()->veskLockScreenPopupDirection(), settings->popupPosition(), settings->popupDirection(), location);
    }

    // Returns OverCount once the slot reaches a nonzero maxCount, so maxCount 3 stops slots 3 and
    // later; below that limit, the lock-screen policy picks Show or LockScreenHidden.
    NotificationPopupScheduler::ShowOption showOption(const Notification &notification, int position, int maxCount) const
    {
        if (maxCount != 0 && position >= maxCount) {
            return NotificationPopupScheduler::OverCount;
        }
        return shownOnScreen(notification) ? NotificationPopupScheduler::Show : NotificationPopupScheduler::LockScreenHidden;
    }

    // Whether the locked screen's policy lets the notification show.
    bool shownOnScreen(const Notification &notification) const
    {
        if (!sessionLock) {
            return true;
        }
        // When a service name is present, it is the only key looked up; the desktop entry is
        // looked up only without one. Without a matching entry, the shared setting decides.
        const QString service = notification.notifyRcName();
        if (!service.isEmpty()) {
            const auto it = lockScreenPolicyServices.constFind(service);
            if (it != lockScreenPolicyServices.constEnd()) {
                return it.value();
            }
        } else {
            const auto it = lockScreenPolicyApplications.constFind(notification.desktopEntry());
            if (it != lockScreenPolicyApplications.constEnd()) {
                return it.value();
            }
        }
        return settings->showPopupsInLockScreen();
    }

    // The listed pop-ups as the layout sees them.
    QVector<PopupPlacement::Entry> placementEntries(const QRect &available) const
    {
        QVector<PopupPlacement::Entry> entries;
        entries.reserve(popupWidgets.size());
        for (const WidgetPointer &widget : popupWidgets) {
            PopupPlacement::Entry entry;
            entry.expanded = widget.data() == expandedPopupWidget;
            entry.shown = shownOnScreen(widget->notification());
            entry.size = popupWidgetFixedSize(available, sizingOption(widget.data(), entry.expanded), entry.expanded);
            if (entry.expanded) {
                // The expanded entry also carries the height it would have collapsed, measured
                // from the same full-body option but with collapsed sizing.
                entry.collapsedHeight = popupWidgetFixedSize(available, sizingOption(widget.data(), true), false).height();
            }
            entries.append(entry);
        }
        return entries;
    }

    // Stops the widget's running animation, so that no later frame shows it
    // again; a close that waited for the slide-out is done now.
    void stopAnimation(NotificationPopupWidget *widget)
    {
        // take removes the entry and with it the entry's hold on the widget; disconnecting drops
        // the scheduler's handlers, including the handler of a deferred close, which
        // runPendingClose then performs instead.
        const auto running = animations.take(widget);
        if (running.second) {
            running.second->disconnect(q);
            running.second->stop();
            widget->resetCurrentAnimationType();
        }
        runPendingClose(widget);
    }

    // Closes the row that a slide-out was waiting for, if there is one; the persistent index is
    // invalid if the row went away meanwhile, and then nothing is closed.
    void runPendingClose(NotificationPopupWidget *widget)
    {
        const QPersistentModelIndex index = pendingCloses.take(widget);
        if (notificationsModel && index.isValid()) {
            notificationsModel->close(index);
        }
    }

    // Takes a widget off the screen at once.
    void hideNow(NotificationPopupWidget *widget)
    {
        stopAnimation(widget);
        widget->hide();
    }

    // A linear search that finds only listed pop-ups, never one that is sliding out or has been
    // removed.
    WidgetPointer widgetOf(const NotificationPopupWidget *widget) const
    {
        for (const WidgetPointer &listed : popupWidgets) {
            if (listed.data() == widget) {
                return listed;
            }
        }
        return WidgetPointer();
    }

    NotificationPopupScheduler *const q;
    VeskNotifications::Settings *settings = nullptr;
    QPointer<DoNotDisturbMode> doNotDisturbMode;
    NotificationPopupWidgetsStore *widgetsStore = nullptr;
    Notifications *notificationsModel = nullptr;
    NotificationWidgetStyleOption popupWidgetsOption {1};
    // Each of these flags merges requests into a single run; sendUpdateQueueAndPositionWidgets and
    // sendRepairWidgets set them, and the runs clear them.
    bool updateQueuePending = false;
    bool repairPending = false;
    QElapsedTimer repairElapsed;
    QTimer popupSettingsTimer;
    QSet<QString> popupsDisabledApplications;
    QSet<QString> popupsDisabledServices;
    QMap<QString, bool> criticalPolicyApplications;
    QMap<QString, bool> criticalPolicyServices;
    QMap<QString, bool> lockScreenPolicyApplications;
    QMap<QString, bool> lockScreenPolicyServices;
    // queuedIndexes mirrors queue for fast membership tests, and the two are always changed
    // together.
    QList<QPersistentModelIndex> queue;
    // Pop-ups in creation order, which is also their layout order; widgetsByIndex maps a row to
    // its listed pop-up.
    QList<WidgetPointer> popupWidgets;
    QPointer<NotificationPopupWidget> expandedPopupWidget;
    QSet<QPersistentModelIndex> queuedIndexes;
    // Rows that arrived while inhibited; they never get a pop-up.
    QSet<quint64> inhibitedRows;
    // Rows hidden on the locked screen for good: they never get a pop-up.
    QSet<quint64> hiddenRows;
    // Rows whose pop-up slides out before the row is closed.
    QHash<NotificationPopupWidget *, QPersistentModelIndex> pendingCloses;
    QHash<QPersistentModelIndex, WidgetPointer> widgetsByIndex;
    // Ids of running jobs that already have a pop-up; further updates of such a job create no
    // second pop-up.
    QSet<uint> heldJobIds;
    bool inhibited = false;
    // True while the pointer is over a pop-up outside the lock; expiry timers stay stopped while
    // it holds.
    bool stopingExpiredTimer = false;
    QTimer *movingTimer = nullptr;
    // The running animation of each pop-up; the entry keeps the pop-up alive.
    QHash<NotificationPopupWidget *, QPair<WidgetPointer, AnimationPointer>> animations;
    QPointer<QScreen> screen;
    OrgFreedesktopScreenSaverInterface *screenSaver = nullptr;
    // Set once at start-up from the settings, and only logged when it is false.
    bool showOnLockScreenSupported = false;
    bool sessionLock = false;
    QThread *soundThread = nullptr;
    Vesk::SystemSoundsQt::Player *soundPlayer = nullptr;
    QSet<QString> soundDisabledApplications;
    QSet<QString> soundDisabledServices;
    // Widgets kept above every pop-up; each is removed from the set when it is destroyed.
    QSet<QWidget *> stackUnderWidgets;
    QPointer<QSystemTrayIcon> trayIcon;
    // Counts the layout passes that got past the early return for no pop-ups; placementPassCount()
    // reads it.
    int placementPassCount = 0;
};

NotificationPopupScheduler::NotificationPopupScheduler(QObject *parent)
    : QObject(parent)
    , d(new NotificationPopupSchedulerPrivate(this))
{
    // Held by a raw pointer and deleted in the destructor, after the pop-ups are let go.
    d->widgetsStore = new NotificationPopupWidgetsStore;

    d->screenSaver = new OrgFreedesktopScreenSaverInterface(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"), QDBusConnection::sessionBus(), this);
    connect(d->screenSaver, &OrgFreedesktopScreenSaverInterface::ActiveChanged, this, &NotificationPopupScheduler::setSessionLock);

    d->notificationsModel = new Notifications(this);
    // Expired rows stay in view, so a row that the model expires does not vanish from under its
    // pop-up.
    d->notificationsModel->setShowExpired(true);
    d->notificationsModel->setShowDismissed(false);
    d->notificationsModel->setShowNotifications(true);
    d->notificationsModel->setShowJobs(true);
    d->notificationsModel->setSortMode(Notifications::SortByDate);
    // Grouping and limits are off, so each notification is its own top-level row; dataChanged
    // relies on this when it builds indexes without a parent.
    d->notificationsModel->setGroupMode(Notifications::GroupDisabled);
    d->notificationsModel->setGroupLimit(0);
    d->notificationsModel->setExpandUnread(false);
    // The blacklists are empty because filtering is done by admits() from the settings instead.
    d->notificationsModel->setBlacklistedDesktopEntries({});
    d->notificationsModel->setBlacklistedNotifyRcNames({});
    d->notificationsModel->setUrgencies(Notifications::LowUrgency | Notifications::NormalUrgency | Notifications::CriticalUrgency);

    d->popupSettingsTimer.setSingleShot(true);
    d->popupSettingsTimer.setInterval(1000);
    connect(&d->popupSettingsTimer, &QTimer::timeout, this, &NotificationPopupScheduler::updateTimerForPopupSettingsWithTimeInterval);
    // The first minute tick is armed once the event loop runs; its handler then re-arms itself for
    // each following minute.
    QMetaObject::invokeMethod(
        this, [this] { d->popupSettingsTimer.start(); }, Qt::QueuedConnection);

    d->movingTimer = new QTimer(this);
    d->movingTimer->setSingleShot(true);
    d->movingTimer->setInterval(placementDelayMs);
    connect(d->movingTimer, &QTimer::timeout, this, &NotificationPopupScheduler::popupWidgetsMoving);

    connectModel(d->notificationsModel);

    d->settings = Settings::instance()->notify();
    // Both slots react to settingsChanged in connection order: the pop-ups are hidden first and
    // laid out again later by the timer, after the policies have been rebuilt. The queued call
    // builds the policies once at start-up.
    connect(d->settings, &NotificationManager::Settings::settingsChanged, this, &NotificationPopupScheduler::resetPopupWidget);
    QMetaObject::invokeMethod(this, &NotificationPopupScheduler::updatePopupSettings, Qt::QueuedConnection);
    connect(d->settings, &NotificationManager::Settings::settingsChanged, this, &NotificationPopupScheduler::updatePopupSettings);

    // Called directly, so that the screen and its geometry connection exist before any layout
    // pass.
    onPrimaryScreenChanged(QGuiApplication::primaryScreen());
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &NotificationPopupScheduler::onPrimaryScreenChanged);

    initShowOnLockScreen();
    // May answer false at first and correct itself once the screen saver replies.
    setSessionLock(getIsSessionLockFromInteface());

    d->soundThread = new QThread(this);
    d->soundThread->setObjectName(QStringLiteral("sound"));
    d->soundThread->start(QThread::InheritPriority);
    // The player has no parent, which moveToThread requires; its queued calls then run on the
    // sound thread, and it is deleted by hand after that thread stops.
    d->soundPlayer = new Vesk::SystemSoundsQt::Player(soundPlayerMode, soundPlayerSource);
    d->soundPlayer->setVeskSystemSoundPathCacheEnabled(true);
    d->soundPlayer->moveToThread(d->soundThread);
}

NotificationPopupScheduler::~NotificationPopupScheduler()
{
    // The thread is stopped and waited for before the player is deleted, so no queued sound call
    // can run against a freed player.
    d->soundThread->quit();
    d->soundThread->wait();
    delete d->soundPlayer;
    delete d->soundThread;
    delete d->movingTimer;
    delete d->screenSaver;
    // Pop-ups go before the model whose rows they show; no slide may drive
    // a pop-up of a gone scheduler.
    for (const auto &entry : qAsConst(d->animations)) {
        entry.second->disconnect(this);
        entry.second->stop();
    }
    // The waiting closes are dropped without running, and their animations were stopped and
    // disconnected just above, so no row is closed on the way out.
    d->pendingCloses.clear();
    d->animations.clear();
    d->widgetsByIndex.clear();
    d->popupWidgets.clear();
    delete d->widgetsStore;
    // Disconnected first, so the model's destroyed signal does not call modelDestroyed into a
    // scheduler that is half torn down.
    disconnectModel(d->notificationsModel);
    delete d->notificationsModel;
    delete d;
}

DoNotDisturbMode *NotificationPopupScheduler::doNotDisturbMode() const
{
    return d->doNotDisturbMode;
}

// Keeps at most one enabledChanged connection: the old mode's connection is removed before the new
// one is made. The QPointer becomes null if the mode object is destroyed.
void NotificationPopupScheduler::setDoNotDisturbMode(DoNotDisturbMode *mode)
{
    if (d->doNotDisturbMode == mode) {
        return;
    }
    if (d->doNotDisturbMode) {
        disconnect(d->doNotDisturbMode, &DoNotDisturbMode::enabledChanged, this, &NotificationPopupScheduler::onDoNotDisturbModeEnableChanged);
    }
    d->doNotDisturbMode = mode;
    if (mode) {
        connect(mode, &DoNotDisturbMode::enabledChanged, this, &NotificationPopupScheduler::onDoNotDisturbModeEnableChanged);
    }
}

NotificationManager::Notifications *NotificationPopupScheduler::notificationsModel() const
{
    return d->notificationsModel;
}

NotificationWidgetStyleOption NotificationPopupScheduler::popupWidgetsOption() const
{
    return d->popupWidgetsOption;
}

void NotificationPopupScheduler::setPopupWidgetsOption(const NotificationWidgetStyleOption &option)
{
    // Only sizing and pop-ups created afterwards use the new option; existing pop-ups keep the
    // option they were given.
    d->popupWidgetsOption = option;
}

unsigned NotificationPopupScheduler::maxAppNotificationsCount() const
{
    return d->widgetsStore->maxAppNotificationsCount();
}

void NotificationPopupScheduler::setMaxAppNotificationsCount(unsigned count)
{
    d->widgetsStore->setMaxAppNotificationsCount(count);
}

QScreen *NotificationPopupScheduler::screen() const
{
    return d->screen;
}

QRect NotificationPopupScheduler::screenAvailableGeometry() const
{
    return d->screenAvailableGeometry();
}

bool NotificationPopupScheduler::useAnimations() const
{
    return d->settings->useAnimations();
}

bool NotificationPopupScheduler::isInhibited() const
{
    return d->inhibited;
}

void NotificationPopupScheduler::setIsInhibited(bool inhibited)
{
    // The model stays connected: rows that arrive meanwhile are remembered,
    // so that a later change of such a row (the library expiring it on its
    // own, for one) does not bring it a pop-up after all.
    d->inhibited = inhibited;
}

bool NotificationPopupScheduler::isSessionLock() const
{
    return d->sessionLock;
}

Qt::Alignment NotificationPopupScheduler::effectiveWidgetLocation() const
{
    return effectiveWidgetLocation(screenAvailableGeometry());
}

Qt::Alignment NotificationPopupScheduler::effectiveWidgetLocation(const QRect &available) const
{
    const int position = d->settings->popupPosition();
    // Only the tray's place needs the X server.
    const bool trayTopRight = !d->sessionLock && position == NotificationManager::Settings::CloseToWidget && trayIconPosition(available) == VeskUtils::TopRight;
    // trayTopRight can be true only while unlocked and with the close-to-widget position;
    // PopupPlacement turns these values into the alignment.
    return PopupPlacement::location(d->sessionLock, Settings::instance()->veskLockScreenPopupPosition(), position, trayTopRight);
}

void NotificationPopupScheduler::setTrayIcon(QSystemTrayIcon *icon)
{
    d->trayIcon = icon;
}

VeskUtils::TrayIconPosition NotificationPopupScheduler::trayIconPosition(const QRect &available) const
{
    // The icon itself tells best where the tray is: some trays own their
    // selection with a window that is hidden away from the screen.
    // The icon sits on a panel, which the available area leaves out: its
    // cell is found on the whole screen.
    if (d->trayIcon && d->trayIcon->isVisible()) {
        const QRect icon = d->trayIcon->geometry();
        const QScreen *primary = QGuiApplication::primaryScreen();
        const QRect screen = primary ? primary->geometry() : available;
        // A geometry that is empty, at most one pixel wide, or off the screen is not used, and the
        // available area decides instead.
        if (icon.isValid() && icon.width() > 1 && screen.intersects(icon)) {
            return VeskUtils::trayIconPosition(screen, icon.center());
        }
    }
    return VeskUtils::trayIconPosition(available);
}

int NotificationPopupScheduler::maxPopupCountByScreenHeight() const
{
    return d->currentMaxPopupCountByScreenHeight(screenAvailableGeometry());
}

void NotificationPopupScheduler::addStackUnderWidget(QWidget *widget)
{
    // Null and duplicate widgets are ignored; the destroyed connection takes a widget out of the
    // set when it dies.
    if (!widget || d->stackUnderWidgets.contains(widget)) {
        return;
    }
    d->stackUnderWidgets.insert(widget);
    connect(widget, &QObject::destroyed, this, &NotificationPopupScheduler::removeStackUnderObject);
}

void NotificationPopupScheduler::removeStackUnderWidget(QWidget *widget)
{
    if (!d->stackUnderWidgets.remove(widget)) {
        return;
    }
    disconnect(widget, &QObject::destroyed, this, &NotificationPopupScheduler::removeStackUnderObject);
}

void NotificationPopupScheduler::removeStackUnderObject(QObject *widget)
{
    // Called while the object dies: compare the pointer only.
    d->stackUnderWidgets.remove(static_cast<QWidget *>(widget));
}

void NotificationPopupScheduler::dismissAll()
{
    clear();
}

int NotificationPopupScheduler::trayIconPositionToWidgetPosition(VeskUtils::TrayIconPosition position)
{
    // Only TopRight maps to 2; every other position maps to 5.
    return position == VeskUtils::TopRight ? 2 : 5;
}

QVector<NotificationPopupWidget *> NotificationPopupScheduler::popupWidgets() const
{
    // Raw pointers in list order; the scheduler's own list is what keeps the pop-ups alive, not
    // this copy.
    QVector<NotificationPopupWidget *> widgets;
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        widgets.append(widget.data());
    }
    return widgets;
}

int NotificationPopupScheduler::placementPassCount() const
{
    return d->placementPassCount;
}

// Model intake

void NotificationPopupScheduler::connectModel(Notifications *model)
{
    // Does nothing while inhibited; UniqueConnection makes repeated calls add no second
    // connection.
    if (!model || d->inhibited) {
        return;
    }
    connect(model, &QObject::destroyed, this, &NotificationPopupScheduler::modelDestroyed, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::dataChanged, this, &NotificationPopupScheduler::dataChanged, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &NotificationPopupScheduler::rowsInserted, Qt::UniqueConnection);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &NotificationPopupScheduler::rowsAboutToBeRemoved, Qt::UniqueConnection);
}

void NotificationPopupScheduler::disconnectModel(Notifications *model)
{
    if (!model) {
        return;
    }
    disconnect(model, &QObject::destroyed, this, &NotificationPopupScheduler::modelDestroyed);
    disconnect(model, &QAbstractItemModel::dataChanged, this, &NotificationPopupScheduler::dataChanged);
    disconnect(model, &QAbstractItemModel::rowsInserted, this, &NotificationPopupScheduler::rowsInserted);
    disconnect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &NotificationPopupScheduler::rowsAboutToBeRemoved);
}

void NotificationPopupScheduler::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (start > end || !d->notificationsModel) {
        return;
    }
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = d->notificationsModel->index(row, 0, parent);
        if (d->inhibited) {
            // The row is remembered by its key instead of being queued, so later changes to it are
            // skipped as well.
            d->inhibitedRows.insert(rowKey(index));
            continue;
        }
        addNotification(QPersistentModelIndex(index));
        // Expiry belongs to the pop-up, not to the model.
        d->notificationsModel->stopTimeout(index);
    }
}

void NotificationPopupScheduler::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles)
{
    Q_UNUSED(roles)
    if (d->inhibited || !d->notificationsModel || !topLeft.isValid() || !bottomRight.isValid()) {
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // No parent is given because the model is flat, with grouping disabled in the constructor.
        const QModelIndex index = d->notificationsModel->index(row, 0);
        // Rows remembered as inhibited or hidden are skipped; the emptiness checks spare the key
        // lookups in the common case.
        if ((!d->inhibitedRows.isEmpty() || !d->hiddenRows.isEmpty()) && (d->inhibitedRows.contains(rowKey(index)) || d->hiddenRows.contains(rowKey(index)))) {
            continue;
        }
        // Only rows that are not already waiting are queued again; the queue pass then updates an
        // existing pop-up or creates one.
        replaceNotification(QPersistentModelIndex(index));
        d->notificationsModel->stopTimeout(index);
    }
}

void NotificationPopupScheduler::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (start > end || !d->notificationsModel) {
        return;
    }
    // Keys are dropped while the rows can still be read, even while inhibited, so a later row with
    // the same type and id is not taken for the removed one. The loop stops early once both sets
    // are empty.
    for (int row = start; row <= end && (!d->inhibitedRows.isEmpty() || !d->hiddenRows.isEmpty()); ++row) {
        const quint64 key = rowKey(d->notificationsModel->index(row, 0, parent));
        d->inhibitedRows.remove(key);
        d->hiddenRows.remove(key);
    }
    // While inhibited, rows have no queue entries or pop-ups to remove.
    if (d->inhibited) {
        return;
    }
    for (int row = start; row <= end; ++row) {
        removeNotification(QPersistentModelIndex(d->notificationsModel->index(row, 0, parent)));
    }
}

void NotificationPopupScheduler::modelDestroyed()
{
    // The model's rows are gone, so its remembered row keys are dropped with the pop-ups; later
    // model calls are skipped through the null pointer.
    clear();
    d->inhibitedRows.clear();
    d->hiddenRows.clear();
    d->notificationsModel = nullptr;
}

void NotificationPopupScheduler::addNotification(const QPersistentModelIndex &index)
{
    // No duplicate check here; replaceNotification checks queuedIndexes before it calls this.
    d->queue.append(index);
    d->queuedIndexes.insert(index);
    sendUpdateQueueAndPositionWidgets();
}

void NotificationPopupScheduler::replaceNotification(const QPersistentModelIndex &index)
{
    if (!d->queuedIndexes.contains(index)) {
        addNotification(index);
    }
}

void NotificationPopupScheduler::removeNotification(const QPersistentModelIndex &index)
{
    // The row leaves the queue first; then either its listed pop-up is dropped or, without one,
    // the store's record of the index.
    if (d->queuedIndexes.remove(index)) {
        d->queue.removeAll(index);
    }
    if (const auto widget = d->widgetsByIndex.value(index)) {
        // A removed row's pop-up leaves at once, without sliding. The
        // pointer or the focus on it can no longer leave it.
        const bool hovered = widget->testAttribute(Qt::WA_UnderMouse) || widget->hasFocus();
        d->hideNow(widget.data());
        removePopupWidgetByIndex(index);
        if (hovered && !d->sessionLock) {
            setStopingExpiredTimer(false);
        }
    } else {
        d->widgetsStore->unregistrationAppPopupWidgetIndex(index);
    }
    sendUpdateQueueAndPositionWidgets();
}

// Coalescing

void NotificationPopupScheduler::sendUpdateQueueAndPositionWidgets()
{
    // Any number of calls within 40 ms lead to a single queue pass.
    if (d->updateQueuePending) {
        return;
    }
    d->updateQueuePending = true;
    QTimer::singleShot(queueDelayMs, this, &NotificationPopupScheduler::updateQueueAndPositionWidgets);
}

void NotificationPopupScheduler::updateQueueAndPositionWidgets()
{
    if (!d->updateQueuePending) {
        return;
    }
    updateQueueWidgets();
    needPopupWidgetsMoving();
    // The flag is cleared only after the pass, so calls made during it schedule no second pass.
    d->updateQueuePending = false;
}

void NotificationPopupScheduler::needPopupWidgetsMoving()
{
    // The timer is not restarted: the first request starts the 250 ms wait, and later requests
    // join it.
    if (!d->movingTimer->isActive()) {
        d->movingTimer->start();
    }
}

void NotificationPopupScheduler::sendRepairWidgets()
{
    // The first request repaints on the next turn of the event loop; while that repaint is still
    // pending, a request more than 250 ms after the first repaints at once.
    if (!d->repairPending) {
        d->repairPending = true;
        d->repairElapsed.restart();
        QTimer::singleShot(0, this, &NotificationPopupScheduler::repairWidgets);
    } else if (d->repairElapsed.elapsed() > repairThrottleMs) {
        repairWidgets();
    }
}

void NotificationPopupScheduler::repairWidgets()
{
    if (!d->repairPending) {
        return;
    }
    // Repaints only the listed pop-ups, not the ones sliding out.
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        widget->repaint();
    }
    d->repairElapsed.restart();
    d->repairPending = false;
}

// Queue processing

void NotificationPopupScheduler::updateQueueWidgets()
{
    while (!d->queue.isEmpty()) {
        const QPersistentModelIndex index = d->queue.takeFirst();
        d->queuedIndexes.remove(index);
        // An entry whose row has gone since it was queued, or whose model is gone, is simply
        // dropped.
        if (!index.isValid() || !d->notificationsModel) {
            continue;
        }
        const Notification notification = Notification::createFromIndex(index, *d->notificationsModel, QModelIndex());
        const QString desktopEntry = notification.desktopEntry();
        const QString notifyRcName = notification.notifyRcName();

        // A dropped notification stays in the model; it only gets no pop-up.
        if (!admits(notification) || (!d->hiddenRows.isEmpty() && d->hiddenRows.contains(rowKey(notification)))) {
            continue;
        }
        // Only senders known by a desktop entry and without a service name are registered, and the
        // catch-all entry never is.
        if (desktopEntry != Notification::otherDesktopEntry() && notifyRcName.isEmpty()) {
            // Only a newly seen application changes the stored settings.
            bool registered = false;
            // The temporary connection records whether this call changed the known applications,
            // so save() runs only then.
            const auto connection = connect(d->settings, &NotificationManager::Settings::knownApplicationsChanged, this, [&registered] { registered = true; });
            d->settings->registerKnownApplication(desktopEntry);
            disconnect(connection);
            if (registered) {
                d->settings->save();
            }
        }

        // A row that already has a pop-up gets its content and timer refreshed instead of a second
        // pop-up.
        if (const auto shown = d->widgetsByIndex.value(index)) {
            updateNotification(shown, notification);
            continue;
        }

        const QString name = NotificationPopupWidgetsStore::getAppIdentifierName(index);
        // At the application's limit, the newest notification takes over that application's last
        // registered pop-up. With a limit of 2 and two pop-ups shown, a third notification appears
        // in the second pop-up, which is moved from the old row's key to the new one.
        if (d->widgetsStore->getEqualAppPopupWidgetCount(name) >= int(d->widgetsStore->maxAppNotificationsCount())) {
            const unsigned id = d->widgetsStore->getAppIdentifier(name);
            const QPersistentModelIndex last(d->widgetsStore->getLastPopupWidgetIndex(id));
            const auto reused = d->widgetsByIndex.value(last);
            if (reused) {
                // The application's last pop-up shows the newest notification.
                d->queuedIndexes.remove(last);
                d->widgetsByIndex.remove(last);
                d->widgetsByIndex.insert(index, reused);
                updateNotification(reused, notification);
                d->widgetsStore->replaceLastPopupWidgetIndex(id, index);
                continue;
            }
        }

        // A job gets one pop-up while it runs, and later updates are dropped while it is held; its
        // stopped state releases the hold and then gets a pop-up of its own.
        if (notification.isJob()) {
            if (notification.isJobStateStopped()) {
                // Its last pop-up: nothing more to hold back.
                d->heldJobIds.remove(notification.id());
            } else if (d->heldJobIds.contains(notification.id())) {
                continue;
            } else {
                d->heldJobIds.insert(notification.id());
            }
        }
        // The new pop-up is added at the end of the list; the next layout pass gives it a slot and
        // shows it.
        const auto widget = createNotificationWidget(notification);
        d->popupWidgets.append(widget);
        d->widgetsByIndex.insert(index, widget);
        d->widgetsStore->registrationAppPopupWidgetIndex(index);
    }
}

bool NotificationPopupScheduler::admits(const Notification &notification) const
{
    const QString desktopEntry = notification.desktopEntry();
    const QString notifyRcName = notification.notifyRcName();
    // Under do-not-disturb, only critical notifications pass, and then only by their service's or
    // application's critical policy, which defaults to the shared setting. A normal-urgency
    // notification is rejected, and so is a critical one whose service policy is Never.
    if (d->doNotDisturbMode && d->doNotDisturbMode->isEnabled()) {
        if (notification.urgency() != Notifications::CriticalUrgency) {
            return false;
        }
        bool admitted = d->settings->criticalPopupsInDoNotDisturbMode();
        if (!notifyRcName.isEmpty()) {
            admitted = d->criticalPolicyServices.value(notifyRcName, admitted);
        } else {
            admitted = d->criticalPolicyApplications.value(desktopEntry, admitted);
        }
        if (!admitted) {
            return false;
        }
    }
    // Every notification must then be enabled for its service, when it has one, and for its
    // application.
    if (!notifyRcName.isEmpty() && d->popupsDisabledServices.contains(notifyRcName)) {
        return false;
    }
    return !d->popupsDisabledApplications.contains(desktopEntry);
}

void NotificationPopupScheduler::updateNotification(QSharedPointer<NotificationPopupWidget> widget, const Notification &notification)
{
    widget->unexpire();
    // Held is read before a stopped job's hold is released below.
    const bool heldJob = notification.isJob() && d->heldJobIds.contains(notification.id());
    // The timer is restarted only when it was running, the pointer is not holding the pop-ups, and
    // the job is not held.
    if (!d->stopingExpiredTimer && widget->timerIsActive() && !heldJob) {
        widget->stopTimer();
        widget->startTimer();
    }
    // A stopped job's update is its last, so its timer restarts regardless and its hold is
    // released.
    if (notification.isJob() && notification.isJobStateStopped()) {
        d->heldJobIds.remove(notification.id());
        widget->stopTimer();
        widget->startTimer();
    }
    widget->updateNotification(notification);
}

QSharedPointer<NotificationPopupWidget> NotificationPopupScheduler::createNotificationWidget(const Notification &notification)
{
    QSharedPointer<NotificationPopupWidget> widget(new NotificationPopupWidget(this), &VeskUtils::deleteLaterDeleter<NotificationPopupWidget>);
    // A frameless, always-on-top tool-tip window that also carries the X11 notification window
    // type.
    widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    widget->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    widget->updateNotification(notification);
    widget->setNotificationStyleOption(d->popupWidgetsOption);
    // The lock-screen timeout applies at creation only while locked; setSessionLock updates the
    // pop-ups that already exist.
    if (d->sessionLock) {
        widget->setStandartTimerInterval(Settings::instance()->veskLockScreenPopupTimeout());
    }
    NotificationPopupWidget *raw = widget.data();
    connect(raw, &NotificationWidget::linkActivated, this, &NotificationPopupScheduler::linkActivated);
    connect(raw, &NotificationWidget::clicked, this, &NotificationPopupScheduler::onNotificationClicked);
    connect(raw, &NotificationWidget::actionInvoked, this, &NotificationPopupScheduler::onNotificationActionInvoked);
    connect(raw, &NotificationWidget::closed, this, &NotificationPopupScheduler::onNotificationClosed);
    connect(raw, &NotificationPopupWidget::expired, this, &NotificationPopupScheduler::onNotificationExpired);
    connect(raw, &NotificationWidget::jobControlActionInvoked, this, &NotificationPopupScheduler::onJobControlActionInvoked);
    // Queued, so that hover handling runs after the event that caused it;
    // the pop-up may be gone by then.
    const QPointer<NotificationPopupWidget> guarded(raw);
    // The queued call carries a guarded pointer, and popupWidgetEntered ignores a null one.
    connect(
        raw, &NotificationPopupWidget::entered, this, [this, guarded] { popupWidgetEntered(guarded); }, Qt::QueuedConnection);
    connect(
        raw, &NotificationPopupWidget::leaved, this, [this] { popupWidgetLeavedSlot(); }, Qt::QueuedConnection);
    return widget;
}

// Policies

void NotificationPopupScheduler::updatePopupSettings()
{
    const QStringList soundApplications = d->settings->popupDisablePlaySoundApplications();
    const QStringList soundServices = d->settings->popupDisablePlaySoundServices();
    d->soundDisabledApplications = QSet<QString>(soundApplications.cbegin(), soundApplications.cend());
    d->soundDisabledServices = QSet<QString>(soundServices.cbegin(), soundServices.cend());
    d->criticalPolicyApplications = policyMap(d->settings->criticalPopupsInDoNotDisturbModePolicyApplications());
    d->criticalPolicyServices = policyMap(d->settings->criticalPopupsInDoNotDisturbModePolicyServices());
    d->lockScreenPolicyApplications = policyMap(d->settings->popupsLockScreenPolicyApplications());
    d->lockScreenPolicyServices = policyMap(d->settings->popupsLockScreenPolicyServices());
    // Rebuilding the time-interval sets at once lets a settings change take effect before the next
    // minute tick.
    updatePopupSettingsWithTimeInterval();
}

bool NotificationPopupScheduler::isTimeInInterval(const QTime &start, const QTime &end, const QTime &now)
{
    if (!start.isValid() || !end.isValid() || !now.isValid()) {
        return false;
    }
    // A same-day span includes its start and excludes its end, so 22:00 to 23:00 holds 22:00 but
    // not 23:00. Equal start and end hold no time at all.
    if (start <= end) {
        return start <= now && now < end;
    }
    // Over midnight.
    return now > start || now <= end;
}

void NotificationPopupScheduler::updatePopupSettingsWithTimeInterval()
{
    updatePopupSettingsWithTimeInterval(QTime::currentTime());
}

void NotificationPopupScheduler::updatePopupSettingsWithTimeInterval(const QTime &now)
{
    using Behavior = VeskNotifications::Settings;
    // An entry is disabled when it is blacklisted from history, when ShowPopups is off, or when
    // its interval flag is set and the current time falls in its interval. Only entries that have
    // a behaviours entry are considered.
    auto rebuild = [&now](const Behavior::BehaviorMap &behaviors, const QStringList &blacklisted, auto start, auto end) {
        QSet<QString> disabled;
        for (auto it = behaviors.cbegin(); it != behaviors.cend(); ++it) {
            const Behavior::NotificationBehaviors flags = it.value();
            if (blacklisted.contains(it.key()) || !flags.testFlag(Behavior::ShowPopups)) {
                disabled.insert(it.key());
            } else if (flags.testFlag(Behavior::DisablePopupsInTimeInterval) && isTimeInInterval(start(it.key()), end(it.key()), now)) {
                disabled.insert(it.key());
            }
        }
        return disabled;
    };
    const VeskNotifications::Settings *settings = d->settings;
    d->popupsDisabledApplications = rebuild(
        settings->applicationsBehaviors(),
        settings->historyBlacklistedApplications(),
        [settings](const QString &entry) { return settings->applicationPopupsTurnOnDisableStartTime(entry); },
        [settings](const QString &entry) { return settings->applicationPopupsTurnOnDisableEndTime(entry); });
    d->popupsDisabledServices = rebuild(
        settings->servicesBehaviors(),
        settings->historyBlacklistedServices(),
        [settings](const QString &name) { return settings->servicePopupsTurnOnDisableStartTime(name); },
        [settings](const QString &name) { return settings->servicePopupsTurnOnDisableEndTime(name); });
}

void NotificationPopupScheduler::updateTimerForPopupSettingsWithTimeInterval()
{
    // About one second after every full minute.
    d->popupSettingsTimer.start((61 - QTime::currentTime().second()) * 1000);
    updatePopupSettingsWithTimeInterval();
}

// Placement

void NotificationPopupScheduler::popupWidgetsMoving()
{
    // With no pop-ups, or while inhibited, the pass leaves every pop-up where it is.
    if (d->inhibited || d->popupWidgets.isEmpty()) {
        return;
    }
    ++d->placementPassCount;
    const QRect available = screenAvailableGeometry();
    // With no usable area nothing is moved; only a repaint is requested.
    if (available.width() < 1 || available.height() < 1) {
        sendRepairWidgets();
        return;
    }
    const Qt::Alignment location = effectiveWidgetLocation(available);
    const int direction = d->popupDirection(location);
    const int maxCount = d->currentMaxPopupCount();
    const bool animated = useAnimations();

    // Expired pop-ups leave the list and slide out; their notifications stay.
    QList<QSharedPointer<NotificationPopupWidget>> expired;
    for (auto it = d->popupWidgets.begin(); it != d->popupWidgets.end();) {
        if ((*it)->isExpired()) {
            const QSharedPointer<NotificationPopupWidget> widget = *it;
            widget->setIndex(-1);
            const QPersistentModelIndex index(widget->notification().index());
            // The map entry is removed only while it still points to this pop-up, so that another
            // pop-up for the same row is left alone.
            if (d->widgetsByIndex.value(index) == widget) {
                d->widgetsByIndex.remove(index);
            }
            d->widgetsStore->unregistrationAppPopupWidgetIndex(index);
            if (d->expandedPopupWidget == widget.data()) {
                d->expandedPopupWidget = nullptr;
            }
            expired.append(widget);
            it = d->popupWidgets.erase(it);
        } else {
            ++it;
        }
    }
    // The listed pop-ups are raised above the ones about to slide out.
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        widget->raise();
    }
    for (const auto &widget : qAsConst(expired)) {
        // The expired ones slide toward their final geometry, kept alive by the animation map; a
        // hidden one, or any one without animations, is hidden at once.
        if (animated && widget->isVisible()) {
            startMovePopupWidget(widget, NotificationPopupWidget::DisappearAnimation, PopupPlacement::finiteGeometry(available, direction, widget->geometry()));
        } else {
            widget->hide();
        }
    }

    // entries is indexed like widgets and passed whole to slotGeometry; one entry's shown flag is
    // cleared below when its pop-up does not fit.
    QVector<PopupPlacement::Entry> entries = d->placementEntries(available);
    // slot counts only the pop-ups actually placed, while position counts all of them: if A is
    // hidden by policy and B is shown, B gets slot 0 at position 1.
    int slot = 0;
    NotificationPopupWidget *previous = nullptr;
    // The loop walks a copy, so changes made to the list during it do not disturb the iteration.
    const QList<QSharedPointer<NotificationPopupWidget>> widgets = d->popupWidgets;
    for (int position = 0; position < widgets.size(); ++position) {
        const QSharedPointer<NotificationPopupWidget> &widget = widgets.at(position);
        const ShowOption option = d->showOption(widget->notification(), slot, maxCount);
        if (option != Show) {
            d->hideNow(widget.data());
            widget->setIndex(-1);
            if (widget->timerIsActive()) {
                widget->stopTimer();
            }
            // Only the lock-screen case can be final, and only when showing on unlock is off; an
            // over-count pop-up keeps its place and waits for a free slot.
            if (option == LockScreenHidden && !d->settings->showPopupsOnScreenUnlock()) {
                // Hidden for good: later changes of its row never bring it
                // back. The row is remembered, the pop-up let go, so that a
                // sender's notifications on the locked screen do not pile
                // up pop-ups beyond its limit.
                QMetaObject::invokeMethod(
                    this,
                    [this, widget] {
                        // Runs after the pass, so the list and map are not changed while they are
                        // walked; the captured shared pointer keeps the pop-up alive until then.
                        const QPersistentModelIndex index(widget->notification().index());
                        if (index.isValid()) {
                            d->hiddenRows.insert(rowKey(index));
                        }
                        if (d->widgetsByIndex.value(index) == widget) {
                            d->widgetsByIndex.remove(index);
                        }
                        d->widgetsStore->unregistrationAppPopupWidgetIndex(index);
                        d->popupWidgets.removeAll(widget);
                    },
                    Qt::QueuedConnection);
            }
            continue;
        }
        const QRect rect = PopupPlacement::slotGeometry(available, location, direction, maxCount, slot, position, entries);
        if (rect.isNull()) {
            // It does not fit now: it takes no room from the ones after it.
            entries[position].shown = false;
            widget->setIndex(-1);
            if (widget->timerIsActive()) {
                widget->stopTimer();
            }
            QSharedPointer<QPropertyAnimation> animation;
            if (animated && widget->isVisible()) {
                // Cut to the area as it slides back out, as when it came in.
                animation = startMovePopupWidget(
                    widget, NotificationPopupWidget::DisappearAnimation, PopupPlacement::initialGeometry(available, location, widget->geometry()));
            }
            if (animation) {
                NotificationPopupWidget *raw = widget.data();
                // Hidden once the slide back out ends; the pop-up is the receiver of the queued
                // call, so nothing runs if it is gone by then.
                connect(animation.data(), &QAbstractAnimation::finished, raw, &QWidget::hide, Qt::QueuedConnection);
            } else {
                d->hideNow(widget.data());
            }
            continue;
        }
        // The close button is hidden on the locked screen.
        widget->setCloseButtonVisible(!d->sessionLock);
        const int old = widget->index();
        widget->setIndex(slot);
        // A pop-up that newly gets a slot starts its expiry timer, unless the pointer is holding
        // all the pop-ups.
        if (old < 0 && !d->stopingExpiredTimer && !widget->timerIsActive()) {
            widget->startTimer();
        }
        // Each placed pop-up goes under the next, so later slots lie on top; then each stack-under
        // widget is put back above it.
        if (previous) {
            previous->stackUnder(widget.data());
        }
        previous = widget.data();
        for (QWidget *above : qAsConst(d->stackUnderWidgets)) {
            widget->stackUnder(above);
            above->raise();
        }
        // Without animations the pop-up jumps to its place; a new pop-up slides in from its
        // initial geometry; a pop-up that is already placed slides to its new slot.
        if (!animated) {
            widget->setFixedGeometry(rect);
        } else if (old < 0) {
            // Starts beyond the edge of the area, unmapped: what lies beyond
            // it may be a panel the user sees.
            widget->setCurrentAnimationType(NotificationPopupWidget::AppearAnimation);
            widget->setFixedGeometry(PopupPlacement::initialGeometry(available, location, rect));
            widget->resetCurrentAnimationType();
            startMovePopupWidget(widget, NotificationPopupWidget::AppearAnimation, rect);
        } else {
            startMovePopupWidget(widget, NotificationPopupWidget::MoveAnimation, rect);
        }
        // The sound plays once, when a pop-up first gets a slot, whether or not it animates.
        if (old < 0) {
            playSound(widget->notification());
        }
        ++slot;
    }
    sendRepairWidgets();
}

QSharedPointer<QPropertyAnimation>
NotificationPopupScheduler::startMovePopupWidget(QSharedPointer<NotificationPopupWidget> widget, int animationType, const QRect &target)
{
    // Returns null and starts nothing when the pop-up already has the target geometry; the caller
    // then hides or closes the pop-up itself.
    if (!widget || widget->geometry() == target) {
        return {};
    }
    NotificationPopupWidget *raw = widget.data();
    // A running animation is replaced; disconnecting it keeps its finished handler from touching
    // the new entry.
    const auto running = d->animations.take(raw);
    if (running.second) {
        running.second->disconnect(this);
        running.second->stop();
        raw->resetCurrentAnimationType();
    }
    QSharedPointer<QPropertyAnimation> animation(new QPropertyAnimation(raw, QByteArrayLiteral("fixedGeometry")),
                                                 &VeskUtils::deleteLaterDeleter<QPropertyAnimation>);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setDuration(Settings::instance()->animationInterval());
    QPropertyAnimation *rawAnimation = animation.data();
    connect(rawAnimation, &QAbstractAnimation::finished, this, [this, raw, rawAnimation] {
        const auto entry = d->animations.value(raw);
        // Only the pop-up's current animation may remove its entry and ask for a new layout.
        if (entry.second.data() != rawAnimation) {
            return;
        }
        raw->resetCurrentAnimationType();
        d->animations.remove(raw);
        needPopupWidgetsMoving();
    });
    // The entry's shared pointer keeps the widget alive until the animation finishes, even after
    // the widget has left the list.
    d->animations.insert(raw, qMakePair(widget, animation));
    raw->setCurrentAnimationType(NotificationPopupWidget::AnimationType(animationType));
    animation->setStartValue(raw->geometry());
    animation->setEndValue(target);
    // The shared pointer owns the animation; it is kept when stopped.
    animation->start(QAbstractAnimation::KeepWhenStopped);
    return animation;
}

void NotificationPopupScheduler::playSound(const Notification &notification)
{
    // A named sound takes precedence over a file path. Only when a notification has neither do the
    // per-application and per-service sound settings apply, and then to the default
    // new-notification sound.
    if (notification.isSuppressSound() || !d->soundPlayer) {
        return;
    }
    Vesk::SystemSoundsQt::Player *player = d->soundPlayer;
    const QString name = notification.soundName();
    const QString path = notification.soundFilePath();
    if (!name.isEmpty()) {
        // Queued to the player's thread; the lambdas capture the name and path by value.
        QMetaObject::invokeMethod(
            player, [player, name] { player->playByName(name, soundCachePolicy); }, Qt::QueuedConnection);
    } else if (!path.isEmpty()) {
        QMetaObject::invokeMethod(
            player, [player, path] { player->playByPath(path, soundCachePolicy); }, Qt::QueuedConnection);
    } else if (!d->soundDisabledApplications.contains(notification.desktopEntry()) && !d->soundDisabledServices.contains(notification.notifyRcName())) {
        QMetaObject::invokeMethod(
            player, [player] { player->playByType(newNotificationSoundType, soundCachePolicy); }, Qt::QueuedConnection);
    }
}

// Closing and actions

void NotificationPopupScheduler::closePopupWidget(QSharedPointer<NotificationPopupWidget> widget)
{
    if (!widget) {
        return;
    }
    // Without an area to slide in, the pop-up goes at once: the user's close
    // is not lost.
    const QRect available = screenAvailableGeometry();
    // A slide needs both the animation setting and a usable area.
    const bool slide = useAnimations() && available.width() >= 1 && available.height() >= 1;
    QSharedPointer<QPropertyAnimation> animation;
    if (slide) {
        animation = startMovePopupWidget(widget,
                                         NotificationPopupWidget::DisappearAnimation,
                                         PopupPlacement::finiteGeometry(available, d->popupDirection(effectiveWidgetLocation(available)), widget->geometry()));
    }
    const QPersistentModelIndex index(widget->notification().index());
    // The pop-up leaves the list before its slide ends, so the others close the gap during it.
    removePopupWidgetByIndex(index);
    needPopupWidgetsMoving();
    if (animation) {
        // The row is closed when the slide ends, or at once when something
        // stops the slide before.
        NotificationPopupWidget *raw = widget.data();
        d->pendingCloses.insert(raw, index);
        // The close is queued out of the finished handler, and the QPointer makes it do nothing if
        // the model is gone by then.
        connect(animation.data(), &QAbstractAnimation::finished, this, [this, raw] {
            const QPersistentModelIndex closing = d->pendingCloses.take(raw);
            QPointer<Notifications> model = d->notificationsModel;
            QMetaObject::invokeMethod(
                this,
                [model, closing] {
                    if (model && closing.isValid()) {
                        model->close(closing);
                    }
                },
                Qt::QueuedConnection);
        });
    } else {
        // With no slide, the pop-up is hidden and its row closed at once.
        d->hideNow(widget.data());
        if (d->notificationsModel && index.isValid()) {
            d->notificationsModel->close(index);
        }
    }
}

// Takes a pop-up off the list and out of the map without hiding it; callers either hide it or let
// it slide out.
void NotificationPopupScheduler::removePopupWidgetByIndex(const QModelIndex &index)
{
    const QPersistentModelIndex row(index);
    const auto widget = d->widgetsByIndex.take(row);
    if (!widget) {
        return;
    }
    widget->setIndex(-1);
    d->popupWidgets.removeAll(widget);
    if (d->expandedPopupWidget == widget.data()) {
        d->expandedPopupWidget = nullptr;
    }
    d->widgetsStore->unregistrationAppPopupWidgetIndex(row);
}

void NotificationPopupScheduler::onNotificationClosed(const Notification &notification)
{
    const QModelIndex index = notification.index();
    if (!isValidIndex(index)) {
        return;
    }
    // Any close from a pop-up also releases the hover hold, except on the locked screen.
    if (!d->sessionLock) {
        setStopingExpiredTimer(false);
    }
    if (const auto widget = d->widgetsByIndex.value(QPersistentModelIndex(index))) {
        closePopupWidget(widget);
    }
}

void NotificationPopupScheduler::onNotificationClicked(const Notification &notification)
{
    const QModelIndex index = notification.index();
    if (!isValidIndex(index) || !d->notificationsModel) {
        return;
    }
    // The default action runs only when the notification has one; the pop-up closes in either
    // case.
    if (notification.hasDefaultAction()) {
        d->notificationsModel->invokeDefaultAction(index, Notifications::None);
    }
    onNotificationClosed(notification);
}

void NotificationPopupScheduler::onNotificationActionInvoked(const Notification &notification, const QString &actionId)
{
    const QModelIndex index = notification.index();
    if (!isValidIndex(index) || !d->notificationsModel) {
        return;
    }
    // The action is invoked before the pop-up closes, while the row still exists.
    d->notificationsModel->invokeAction(index, actionId, Notifications::None);
    onNotificationClosed(notification);
}

void NotificationPopupScheduler::onJobControlActionInvoked(const Notification &notification, int action)
{
    const QModelIndex index = notification.index();
    if (!isValidIndex(index) || !d->notificationsModel) {
        return;
    }
    // 1 kills, 2 suspends and 3 resumes the job; other values are ignored, and the pop-up stays
    // open.
    switch (action) {
    case 1:
        d->notificationsModel->killJob(index);
        break;
    case 2:
        d->notificationsModel->suspendJob(index);
        break;
    case 3:
        d->notificationsModel->resumeJob(index);
        break;
    default:
        break;
    }
}

void NotificationPopupScheduler::onNotificationExpired(const Notification &notification)
{
    // Only asks for a layout pass, which finds and removes the expired pop-ups.
    if (isValidIndex(notification.index())) {
        needPopupWidgetsMoving();
    }
}

// States

void NotificationPopupScheduler::resetPopupWidget()
{
    // Every pop-up is hidden and given no slot, so the next pass places it as new, sliding it in
    // again and replaying its sound; running timers restart from the full interval.
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        d->hideNow(widget.data());
        widget->setIndex(-1);
        if (widget->timerIsActive()) {
            widget->stopTimer();
            widget->startTimer();
        }
    }
    needPopupWidgetsMoving();
}

void NotificationPopupScheduler::clear()
{
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        widget->setIndex(-1);
        d->hideNow(widget.data());
    }
    // Pop-ups still sliding out: their closes are done now.
    const auto sliding = d->animations;
    for (const auto &entry : sliding) {
        d->hideNow(entry.first.data());
    }
    // Only pop-up state is cleared; the inhibited and hidden row keys stay.
    d->queue.clear();
    d->popupWidgets.clear();
    d->queuedIndexes.clear();
    d->widgetsByIndex.clear();
    d->widgetsStore->clear();
    d->animations.clear();
    d->expandedPopupWidget = nullptr;
}

void NotificationPopupScheduler::onDoNotDisturbModeEnableChanged(bool isDoNotDisturbModeEnable)
{
    // Enabling hides the current pop-ups and lays them out again; do-not-disturb itself filters
    // only queue entries, in admits.
    if (isDoNotDisturbModeEnable) {
        resetPopupWidget();
    }
}

void NotificationPopupScheduler::onPrimaryScreenChanged(QScreen *screen)
{
    if (d->screen == screen) {
        return;
    }
    // Moves the geometry connection to the new primary screen; a null screen leaves no area, and
    // layout passes then only repaint.
    if (d->screen) {
        disconnect(d->screen, &QScreen::availableGeometryChanged, this, &NotificationPopupScheduler::onPrimaryScreenAvailableGeometryChanged);
    }
    d->screen = screen;
    if (screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &NotificationPopupScheduler::onPrimaryScreenAvailableGeometryChanged);
    }
    needPopupWidgetsMoving();
}

void NotificationPopupScheduler::onPrimaryScreenAvailableGeometryChanged(const QRect &geometry)
{
    Q_UNUSED(geometry)
    needPopupWidgetsMoving();
}

void NotificationPopupScheduler::setStopingExpiredTimer(bool isStopingExpiredTimer)
{
    // Holding stops every running timer. Releasing restarts only the pop-ups that have a slot and
    // are visible, so hidden ones and those sliding out stay stopped.
    if (d->stopingExpiredTimer == isStopingExpiredTimer) {
        return;
    }
    d->stopingExpiredTimer = isStopingExpiredTimer;
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        if (isStopingExpiredTimer) {
            if (widget->timerIsActive()) {
                widget->stopTimer();
            }
        } else if (widget->index() >= 0 && widget->isVisible() && !widget->timerIsActive()) {
            widget->startTimer();
        }
    }
}

void NotificationPopupScheduler::popupWidgetEnteredSlot()
{
    // For connections made by name; qobject_cast gives null for any other sender, and then nothing
    // expands.
    popupWidgetEntered(qobject_cast<NotificationPopupWidget *>(sender()));
}

void NotificationPopupScheduler::popupWidgetEntered(NotificationPopupWidget *widget)
{
    if (!d->sessionLock) {
        setStopingExpiredTimer(true);
    }
    // Only a listed pop-up expands, not one sliding out.
    if (widget && d->widgetOf(widget) && qualifiesForExpansion(widget)) {
        setExpandPopupWidget(widget);
    }
}

void NotificationPopupScheduler::popupWidgetLeavedSlot()
{
    if (!d->sessionLock) {
        setStopingExpiredTimer(false);
    }
    if (!d->expandedPopupWidget) {
        return;
    }
    // After a leave, the pop-up now under the cursor, if it is listed and qualifies, becomes the
    // expanded one; otherwise none is.
    auto *under = qobject_cast<NotificationPopupWidget *>(QApplication::widgetAt(QCursor::pos()));
    if (under && d->widgetOf(under) && qualifiesForExpansion(under)) {
        setExpandPopupWidget(under);
    } else {
        setExpandPopupWidget(nullptr);
    }
}

bool NotificationPopupScheduler::qualifiesForExpansion(const NotificationPopupWidget *widget) const
{
    // Expansion needs the setting; with the "only on elide" option set, a pop-up whose text is not
    // elided does not qualify.
    if (!d->settings->expandPopups()) {
        return false;
    }
    return !d->settings->expandPopupsOnlyOnElide() || widget->isElided();
}

void NotificationPopupScheduler::setExpandPopupWidget(NotificationPopupWidget *widget)
{
    if (d->expandedPopupWidget == widget) {
        return;
    }
    d->expandedPopupWidget = widget;
    if (widget) {
        QPointer<NotificationPopupWidget> raised(widget);
        QTimer::singleShot(0, this, [raised] {
            if (raised) {
                raised->raise();
            }
        });
    }
    // The pass runs at once rather than through the timer, so the size follows the pointer; the
    // raise is deferred until after that pass has restacked the pop-ups.
    popupWidgetsMoving();
}

// Session lock

void NotificationPopupScheduler::initShowOnLockScreen()
{
    d->showOnLockScreenSupported = Settings::saveShowOnSessionLockIsOn();
    if (!d->showOnLockScreenSupported) {
        qCritical("Can't change value show popups on lock screen. Show popups on lock screen is not supported!");
    }
}

bool NotificationPopupScheduler::getIsSessionLockFromInteface()
{
    // Whatever is known is returned at once, and a reply that has already arrived is used
    // directly.
    QDBusPendingReply<bool> reply = d->screenSaver->GetActive();
    if (reply.isFinished() && reply.isValid()) {
        return reply.value();
    }
    // The answer usually comes later; take it then, so that a session that
    // is already locked when the program starts is known as locked.
    auto *watcher = new QDBusPendingCallWatcher(reply, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<bool> answer = *call;
        if (answer.isValid()) {
            setSessionLock(answer.value());
        }
        call->deleteLater();
    });
    // Until the answer comes, the session counts as unlocked.
    return false;
}

void NotificationPopupScheduler::setSessionLock(bool isSessionLock)
{
    // Without a place above the screen locker, pop-ups cannot be seen while
    // locked; the lock is followed all the same, so its policy still applies.
    if (d->sessionLock == isSessionLock) {
        return;
    }
    d->sessionLock = isSessionLock;
    if (isSessionLock) {
        Q_EMIT sessionLockActivated();
    }
    // Pop-ups are hidden and laid out again, so position, direction, count and close buttons
    // follow the new state; every listed pop-up then gets the matching timeout.
    resetPopupWidget();
    const int interval = isSessionLock ? Settings::instance()->veskLockScreenPopupTimeout() : d->settings->popupTimeout();
    for (const auto &widget : qAsConst(d->popupWidgets)) {
        widget->setStandartTimerInterval(interval);
    }
}
