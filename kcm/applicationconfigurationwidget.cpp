#include "applicationconfigurationwidget.h"
#include "applicationconfigurationwidget_p.h"

#include "notificationsmoduleinterface.h"
#include "sourcesmodel.h"

#include <KLocalizedString>

#include <QSignalBlocker>

using VeskNotifications::Settings;

namespace {
constexpr int iconSize = 24;

// Combo box indexes are policy values; anything else counts as "as everyone".
Settings::NotificationPolicy policyFromIndex(int index)
{
    if (index < Settings::Always || index > Settings::Never) {
        return Settings::AsEveryone;
    }
    return Settings::NotificationPolicy(index);
}

int indexFromPolicy(int policy)
{
    return policy >= Settings::Always && policy <= Settings::Never ? policy : -1;
}
} // namespace

ApplicationConfigurationWidgetPrivate::ApplicationConfigurationWidgetPrivate(ApplicationConfigurationWidget *q)
    : q(q)
{
}

QString ApplicationConfigurationWidgetPrivate::otherAppsId()
{
    return QStringLiteral("@other");
}

Settings *ApplicationConfigurationWidgetPrivate::settings() const
{
    return settingsObject.data();
}

bool ApplicationConfigurationWidgetPrivate::hasSource() const
{
    return settings() && (!desktopEntry.isEmpty() || !notifyRcName.isEmpty());
}

Settings::NotificationBehaviors ApplicationConfigurationWidgetPrivate::behavior() const
{
    if (!hasSource()) {
        return Settings::NotificationBehaviors();
    }
    return desktopEntry.isEmpty() ? settings()->serviceBehavior(notifyRcName) : settings()->applicationBehavior(desktopEntry);
}

void ApplicationConfigurationWidgetPrivate::setBehavior(Settings::NotificationBehaviors behavior)
{
    if (!hasSource()) {
        return;
    }
    if (desktopEntry.isEmpty()) {
        settings()->setServiceBehavior(notifyRcName, behavior);
    } else {
        settings()->setApplicationBehavior(desktopEntry, behavior);
    }
}

void ApplicationConfigurationWidgetPrivate::setBehaviorFlag(Settings::NotificationBehavior flag, bool on)
{
    setBehavior(behavior().setFlag(flag, on));
}

QTime ApplicationConfigurationWidgetPrivate::startTime() const
{
    if (!hasSource()) {
        return QTime();
    }
    return desktopEntry.isEmpty() ? settings()->servicePopupsTurnOnDisableStartTime(notifyRcName)
                                  : settings()->applicationPopupsTurnOnDisableStartTime(desktopEntry);
}

void ApplicationConfigurationWidgetPrivate::setStartTime(const QTime &time)
{
    if (!hasSource()) {
        return;
    }
    if (desktopEntry.isEmpty()) {
        settings()->setServicePopupsTurnOnDisableStartTime(notifyRcName, time);
    } else {
        settings()->setApplicationPopupsTurnOnDisableStartTime(desktopEntry, time);
    }
}

QTime ApplicationConfigurationWidgetPrivate::endTime() const
{
    if (!hasSource()) {
        return QTime();
    }
    return desktopEntry.isEmpty() ? settings()->servicePopupsTurnOnDisableEndTime(notifyRcName)
                                  : settings()->applicationPopupsTurnOnDisableEndTime(desktopEntry);
}

void ApplicationConfigurationWidgetPrivate::setEndTime(const QTime &time)
{
    if (!hasSource()) {
        return;
    }
    if (desktopEntry.isEmpty()) {
        settings()->setServicePopupsTurnOnDisableEndTime(notifyRcName, time);
    } else {
        settings()->setApplicationPopupsTurnOnDisableEndTime(desktopEntry, time);
    }
}

void ApplicationConfigurationWidgetPrivate::storeShownTimes()
{
    if (!hasSource()) {
        return;
    }
    if (!startTime().isValid()) {
        setStartTime(ui.timeEditStartShowPopups->time());
    }
    if (!endTime().isValid()) {
        setEndTime(ui.timeEditEndShowPopups->time());
    }
}

Settings::NotificationPolicy ApplicationConfigurationWidgetPrivate::criticalPolicy() const
{
    if (!hasSource()) {
        return Settings::AsEveryone;
    }
    return desktopEntry.isEmpty() ? settings()->serviceCriticalPopupsInDoNotDisturbModePolicy(notifyRcName)
                                  : settings()->applicationCriticalPopupsInDoNotDisturbModePolicy(desktopEntry);
}

void ApplicationConfigurationWidgetPrivate::setCriticalPolicy(int index)
{
    if (!hasSource()) {
        return;
    }
    if (desktopEntry.isEmpty()) {
        settings()->setServiceCriticalPopupsInDoNotDisturbModePolicy(notifyRcName, policyFromIndex(index));
    } else {
        settings()->setApplicationCriticalPopupsInDoNotDisturbModePolicy(desktopEntry, policyFromIndex(index));
    }
}

Settings::NotificationPolicy ApplicationConfigurationWidgetPrivate::lockScreenPolicy() const
{
    if (!hasSource()) {
        return Settings::AsEveryone;
    }
    return desktopEntry.isEmpty() ? settings()->servicePopupsLockScreenPolicy(notifyRcName) : settings()->applicationPopupsLockScreenPolicy(desktopEntry);
}

void ApplicationConfigurationWidgetPrivate::setLockScreenPolicy(int index)
{
    if (!hasSource()) {
        return;
    }
    if (desktopEntry.isEmpty()) {
        settings()->setServicePopupsLockScreenPolicy(notifyRcName, policyFromIndex(index));
    } else {
        settings()->setApplicationPopupsLockScreenPolicy(desktopEntry, policyFromIndex(index));
    }
}

void ApplicationConfigurationWidgetPrivate::connectSettings()
{
    for (const auto &connection : std::as_const(settingsConnections)) {
        QObject::disconnect(connection);
    }
    settingsConnections.clear();
    settingsObject = kcm ? kcm->settings() : nullptr;
    if (settingsObject) {
        // A dirty flag changes only when it flips; an edit of an already
        // edited object, or a save in another process, reports just
        // settingsChanged().
        settingsConnections = {
            QObject::connect(settingsObject, &Settings::settingsChanged, q, &ApplicationConfigurationWidget::updateCurrentPage),
            QObject::connect(settingsObject, &Settings::dirtyChanged, q, &ApplicationConfigurationWidget::updateCurrentPage),
            QObject::connect(settingsObject, &Settings::dirtyMorvelChanged, q, &ApplicationConfigurationWidget::updateCurrentPage),
        };
    }
}

ApplicationConfigurationWidget::ApplicationConfigurationWidget(QWidget *parent)
    : QWidget(parent)
    , d(new ApplicationConfigurationWidgetPrivate(this))
{
    d->ui.setupUi(this);
    d->ui.iconWidget->setIconSize(iconSize, iconSize);

    connect(d->ui.checkBoxShowNotifications, &QCheckBox::toggled, this, [this](bool on) { d->setBehaviorFlag(Settings::ShowInHistory, on); });
    connect(d->ui.checkBoxShowPopup, &QCheckBox::toggled, this, [this](bool on) { d->setBehaviorFlag(Settings::ShowPopups, on); });
    connect(d->ui.checkBoxUseTimeIntervalForShowPopups, &QCheckBox::toggled, this, [this](bool on) {
        d->setBehaviorFlag(Settings::DisablePopupsInTimeInterval, on);
        // The times shown are the times that apply: an unset one is stored
        // as the midnight its edit shows.
        if (on) {
            d->storeShownTimes();
        }
    });
    connect(d->ui.checkBoxPopupDisablePlaySound, &QCheckBox::toggled, this, [this](bool on) { d->setBehaviorFlag(Settings::DisablePopupPlaySound, on); });
    // The page sets these with their signals blocked: only user edits store.
    connect(d->ui.timeEditStartShowPopups, &QTimeEdit::timeChanged, this, [this](const QTime &time) {
        d->setStartTime(time);
        d->storeShownTimes();
    });
    connect(d->ui.timeEditEndShowPopups, &QTimeEdit::timeChanged, this, [this](const QTime &time) {
        d->setEndTime(time);
        d->storeShownTimes();
    });
    connect(d->ui.comboBoxCriticalPopupsInDoNotDisturbModePolicy, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        d->setCriticalPolicy(index);
    });
    connect(d->ui.comboBoxShowPopupsInLockScreenPolicy, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        d->setLockScreenPolicy(index);
    });
    connect(d->ui.pushButtonConfigureEvents, &QPushButton::clicked, this, qOverload<>(&ApplicationConfigurationWidget::configureEvents));

    updateApplicationProperties();
}

ApplicationConfigurationWidget::~ApplicationConfigurationWidget() = default;

void ApplicationConfigurationWidget::setKCM(NotificationsModuleInterface *kcm)
{
    d->kcm = kcm;
    d->connectSettings();
    updateApplicationProperties();
}

NotificationsModuleInterface *ApplicationConfigurationWidget::kcm() const
{
    return d->kcm;
}

QModelIndex ApplicationConfigurationWidget::rootIndex() const
{
    return d->rootIndex;
}

void ApplicationConfigurationWidget::setRootIndex(const QModelIndex &index)
{
    if (d->rootIndex == index) {
        return;
    }
    d->rootIndex = QPersistentModelIndex(index);
    Q_EMIT rootIndexChanged(index);
    updateApplicationProperties();
}

void ApplicationConfigurationWidget::resetRootIndex()
{
    // After a reset of the sources the stored root is already invalid, but
    // the page still shows the source it had.
    if (!d->rootIndex.isValid() && d->ui.stackedWidget->currentWidget() == d->ui.pageNullApp) {
        return;
    }
    d->rootIndex = QPersistentModelIndex();
    updateApplicationProperties();
}

void ApplicationConfigurationWidget::configureEvents()
{
    configureEvents(QString());
}

void ApplicationConfigurationWidget::configureEvents(const QString &eventId)
{
    if (!d->kcm || d->notifyRcName.isEmpty()) {
        return;
    }
    d->kcm->configureEvents(d->notifyRcName, eventId, this);
}

void ApplicationConfigurationWidget::updateApplicationProperties()
{
    const QModelIndex root = d->rootIndex;
    if (root.isValid()) {
        d->displayName = root.data(Qt::DisplayRole).toString();
        d->icon = root.data(Qt::DecorationRole).value<QIcon>();
        d->desktopEntry = root.data(SourcesModel::DesktopEntryRole).toString();
        d->notifyRcName = root.data(SourcesModel::NotifyRcNameRole).toString();
    } else {
        d->displayName.clear();
        d->icon = QIcon();
        d->desktopEntry.clear();
        d->notifyRcName.clear();
    }
    updateCurrentPage();
}

void ApplicationConfigurationWidget::updateCurrentPage()
{
    // The source may have gone with a reload of the sources.
    if (!d->rootIndex.isValid() && (!d->desktopEntry.isEmpty() || !d->notifyRcName.isEmpty())) {
        d->displayName.clear();
        d->icon = QIcon();
        d->desktopEntry.clear();
        d->notifyRcName.clear();
    }

    Ui::ApplicationConfigurationWidget &ui = d->ui;
    if (!d->rootIndex.isValid()) {
        ui.stackedWidget->setCurrentWidget(ui.pageNullApp);
        return;
    }
    ui.stackedWidget->setCurrentWidget(ui.pageApplicationConfiguration);

    ui.iconWidget->setIcon(d->icon);
    ui.iconWidget->setVisible(!d->icon.isNull());
    ui.labelAppDisplayName->setText(i18nc("@title", "<h2>%1</h2>", d->displayName.toHtmlEscaped()));

    const QSignalBlocker blockers[] = {
        QSignalBlocker(ui.checkBoxShowNotifications),
        QSignalBlocker(ui.checkBoxShowPopup),
        QSignalBlocker(ui.checkBoxUseTimeIntervalForShowPopups),
        QSignalBlocker(ui.checkBoxPopupDisablePlaySound),
        QSignalBlocker(ui.timeEditStartShowPopups),
        QSignalBlocker(ui.timeEditEndShowPopups),
        QSignalBlocker(ui.comboBoxCriticalPopupsInDoNotDisturbModePolicy),
        QSignalBlocker(ui.comboBoxShowPopupsInLockScreenPolicy),
    };

    const Settings::NotificationBehaviors behavior = d->behavior();
    ui.checkBoxShowNotifications->setChecked(behavior.testFlag(Settings::ShowInHistory));
    ui.widgetShowNotifications->setEnabled(behavior.testFlag(Settings::ShowInHistory));
    ui.checkBoxShowPopup->setChecked(behavior.testFlag(Settings::ShowPopups));
    ui.widgetShowPopup->setEnabled(behavior.testFlag(Settings::ShowPopups));
    const bool useInterval = behavior.testFlag(Settings::DisablePopupsInTimeInterval);
    ui.checkBoxUseTimeIntervalForShowPopups->setChecked(useInterval);
    ui.timeEditStartShowPopups->setEnabled(useInterval);
    ui.timeEditEndShowPopups->setEnabled(useInterval);
    ui.checkBoxPopupDisablePlaySound->setChecked(behavior.testFlag(Settings::DisablePopupPlaySound));

    // A time edit cannot show "no time": unset times show midnight.
    const QTime start = d->startTime();
    const QTime end = d->endTime();
    ui.timeEditStartShowPopups->setTime(start.isValid() ? start : QTime(0, 0));
    ui.timeEditEndShowPopups->setTime(end.isValid() ? end : QTime(0, 0));

    ui.comboBoxCriticalPopupsInDoNotDisturbModePolicy->setCurrentIndex(indexFromPolicy(d->criticalPolicy()));
    ui.comboBoxShowPopupsInLockScreenPolicy->setCurrentIndex(indexFromPolicy(d->lockScreenPolicy()));

    const bool hasEvents = !d->notifyRcName.isEmpty();
    ui.pushButtonConfigureEvents->setVisible(hasEvents);
    ui.labelNoEvents->setVisible(!hasEvents && d->desktopEntry != ApplicationConfigurationWidgetPrivate::otherAppsId());
}
