/*
 * Implements the notifications settings module: it builds the form, ties each control to one
 * setting of the shared settings object and moves the controls back whenever that object reports a
 * change. Control handlers write settings, while mirrorSettings() moves controls with their
 * signals blocked, so the two directions never feed each other. The module reads its start
 * arguments, opens the application page when a source is named, and asks the notification center
 * asynchronously over the session bus how many pop-ups fit, showing a warning when the chosen
 * count is higher. It also opens a dialog for the events of one notifyrc name.
 */
#include "kcmnotifications.h"

#include "notifyconfigwidget.h"
#include "ui_kcmnotifications.h"
#include "vesknotificationsinterface.h"
#include "vesknotificationssettings.h"
#include "veskutils.h"

#include "filterproxymodel.h"
#include "notificationsourceswidget.h"
#include "screenpositionselectorwidget.h"
#include "sourcesmodel.h"

#include <KAboutData>
#include <KConfigGroup>
#include <KLocalizedString>
#include <KNotifyConfigWidget>
#include <KSharedConfig>

#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
const QString moduleName = QStringLiteral("vesk_kcm_notifications");
// The bus name and object path of the center that answers the pop-up count question.
const QString centerService = QStringLiteral("ru.morvelsys.vesk.Notifications");
const QString centerPath = QStringLiteral("/ru/morvelsys/vesk/Notifications");
// The longest the module waits for the center's answer about the pop-up
// count; the question is asynchronous, so the page never waits for it.
const int centerTimeoutMs = 1000;

// A time-out in milliseconds as whole seconds, halves away from zero.
int toSeconds(int milliseconds)
{
    // For example 1500 ms gives 2, 1499 ms gives 1 and 400 ms gives 0, which the page shows as
    // never hiding.
    return qRound(milliseconds / 1000.0);
}
} // namespace

class KCMNotificationsPrivate
{
public:
    explicit KCMNotificationsPrivate(KCMNotifications *q);

    // The pieces of the module that live in their own library: the sources
    // models, the application-settings page and the position selector (the
    // form creates the two widgets; they get the module here).
    void setUpEmbeddedParts();
    void connectPopupPositionSelector();
    void mirrorPopupPositionSelector();

    void connectControls();
    // Moves every control to the stored value without writing it back.
    void mirrorSettings();
    void onPopupHideTimeSliderChanged(int seconds);
    void onPopupNeverHideToggled(bool checked);
    void applyPopupCountWarning(int maximum);
    void reportChanged();

    KCMNotifications *const q;
    Ui::KCMNotifications ui;
    // Parented to the module, so it lives as long as the module does.
    VeskNotifications::Settings *settings;
    // Both models are created in setUpEmbeddedParts() and owned by the module; null until then.
    SourcesModel *sourcesModel = nullptr;
    FilterProxyModel *filteredModel = nullptr;
    // The session-bus proxy of the center, created in the constructor.
    QScopedPointer<RuMorvelsysVeskNotificationsInterface> centerInterface;
    bool useKNotifyConfig = false;
    // The last positive time-out, in milliseconds, restored when never-hide is turned off again.
    int lastPopupTimeout = 0;
    // Answers of the center that arrive after a newer question are dropped.
    quint64 countQuestion = 0;
    // Set from the start arguments; a non-empty entry or notifyrc name opens the application page
    // after construction.
    QString initialDesktopEntry;
    QString initialNotifyRcName;
    QString initialEventId;
};

KCMNotificationsPrivate::KCMNotificationsPrivate(KCMNotifications *q)
    : q(q)
    , settings(new VeskNotifications::Settings(q))
{
}

void KCMNotificationsPrivate::setUpEmbeddedParts()
{
    sourcesModel = new SourcesModel(q);
    filteredModel = new FilterProxyModel(q);
    // The filter sits over the sources model, so searching narrows the full list.
    filteredModel->setSourceModel(sourcesModel);
    // The sources page loads the sources and selects the initial one from a
    // queued call, after the constructor has read the module's arguments.
    ui.widgetNotificationSources->setKCM(q);
}

void KCMNotificationsPrivate::connectPopupPositionSelector()
{
    QObject::connect(ui.widgetScreenPositionSelector,
                     &ScreenPositionSelectorWidget::selectedPositionChanged,
                     q,
                     [this](NotificationManager::Settings::PopupPosition position) {
                         // A new position can also enable or disable the direction choice, for
                         // example the position near the widget.
                         settings->setPopupPosition(position);
                         q->updatePopupDirectionState();
                     });
}

void KCMNotificationsPrivate::mirrorPopupPositionSelector()
{
    ui.widgetScreenPositionSelector->setSelectedPosition(settings->popupPosition());
}

void KCMNotificationsPrivate::connectControls()
{
    using Settings = VeskNotifications::Settings;
    // A check box that writes one setting.
    const auto bindCheckBox = [this](QCheckBox *box, void (Settings::*setter)(bool)) { QObject::connect(box, &QCheckBox::toggled, settings, setter); };

    bindCheckBox(ui.checkBoxUseAnimations, &Settings::setUseAnimations);
    bindCheckBox(ui.checkBoxUseTimeIntervalForDoNotDisturbMode, &Settings::setUseTimeIntervalOnDoNotDisturbMode);
    // The time edits are enabled only while the interval is in use.
    QObject::connect(ui.checkBoxUseTimeIntervalForDoNotDisturbMode, &QCheckBox::toggled, q, &KCMNotifications::updateUseTimeIntervalForDoNotDisturbMode);
    QObject::connect(ui.timeEditStartDoNotDisturbMode, &QTimeEdit::timeChanged, settings, &Settings::setTurnOnDoNotDisturbModeStartTime);
    QObject::connect(ui.timeEditEndDoNotDisturbMode, &QTimeEdit::timeChanged, settings, &Settings::setTurnOnDoNotDisturbModeEndTime);
    QObject::connect(ui.spinBoxNoticationsLimit, qOverload<int>(&QSpinBox::valueChanged), settings, &Settings::setNotificationsLimit);
    bindCheckBox(ui.checkBoxIgnoreAlertSystemTrayIcon, &Settings::setIgnoreAlertSystemTrayIcon);
    bindCheckBox(ui.checkBoxHideNoNotificationsSystemTrayIcon, &Settings::setHideNoNotificationsSystemTrayIcon);
    bindCheckBox(ui.checkBoxCriticalPopupsInDoNotDisturbMode, &Settings::setCriticalPopupsInDoNotDisturbMode);
    bindCheckBox(ui.checkBoxShowPopupsInLockScreen, &Settings::setShowPopupsInLockScreen);
    QObject::connect(ui.checkBoxShowPopupsInLockScreen, &QCheckBox::toggled, q, &KCMNotifications::updateBanPopupOnLockScreen);
    bindCheckBox(ui.checkBoxShowPopupsOnScreenUnlock, &Settings::setShowPopupsOnScreenUnlock);
    bindCheckBox(ui.checkBoxDoNotDistrubOnScreenShare, &Settings::setDoNotDistrubOnScreenShare);
    bindCheckBox(ui.checkBoxDoNotDistrubOnFullscreenMode, &Settings::setDoNotDistrubOnFullScreenMode);
    bindCheckBox(ui.checkBoxExpandPopups, &Settings::setExpandPopups);
    // The only-on-elide option is usable only while expanding is on.
    QObject::connect(ui.checkBoxExpandPopups, &QCheckBox::toggled, ui.checkBoxExpandPopupsOnlyOnElide, &QWidget::setEnabled);
    bindCheckBox(ui.checkBoxExpandPopupsOnlyOnElide, &Settings::setExpandPopupsOnlyOnElide);

    // Toggling fires for the button being unchecked too; only the newly checked one writes, so the
    // direction is stored once.
    QObject::connect(ui.radioButtonDirectionFromDownToUp, &QRadioButton::toggled, q, [this](bool checked) {
        if (checked) {
            settings->setPopupDirection(Settings::FromDownToUp);
        }
    });
    QObject::connect(ui.radioButtonDirectionFromUpToDown, &QRadioButton::toggled, q, [this](bool checked) {
        if (checked) {
            settings->setPopupDirection(Settings::FromUpToDown);
        }
    });

    // The count label, the direction state and the warning all depend on the count and the
    // by-height mode.
    const auto countChanged = [this] {
        q->updatePopupCountLabel();
        q->updatePopupDirectionState();
        q->updatePopupCountWarning();
    };
    QObject::connect(ui.sliderPopupCount, &QSlider::valueChanged, q, [this, countChanged](int count) {
        settings->setPopupCount(count);
        countChanged();
    });
    QObject::connect(ui.checkBoxPopupCountByPrimaryScreenHeight, &QCheckBox::toggled, q, [this, countChanged](bool checked) {
        settings->setPopupCountByPrimaryScreenHeight(checked);
        countChanged();
    });

    // Both pop-up time controls go through handlers that keep the slider, the never-hide box and
    // the last time-out in step.
    QObject::connect(ui.sliderPopupHideTime, &QSlider::valueChanged, q, [this](int seconds) { onPopupHideTimeSliderChanged(seconds); });
    QObject::connect(ui.checkBoxPopupNeverHide, &QCheckBox::toggled, q, [this](bool checked) { onPopupNeverHideToggled(checked); });

    connectPopupPositionSelector();

    // Every change of the settings object moves the controls back to the stored values.
    QObject::connect(settings, &Settings::settingsChanged, q, [this] { mirrorSettings(); });
    // The shell's Apply button follows both halves of the settings: a change
    // undone in one half must not hide an unsaved change in the other.
    QObject::connect(settings, &Settings::dirtyChanged, q, [this] { reportChanged(); });
    QObject::connect(settings, &Settings::dirtyMorvelChanged, q, [this] { reportChanged(); });
}

void KCMNotificationsPrivate::reportChanged()
{
    // True when either half of the settings holds unsaved changes.
    Q_EMIT q->changed(settings->dirty() || settings->dirtyMorvel());
}

void KCMNotificationsPrivate::mirrorSettings()
{
    const auto setChecked = [](QAbstractButton *button, bool checked) {
        // Blocking the signals keeps the move from writing the same value back into the settings.
        const QSignalBlocker blocker(button);
        button->setChecked(checked);
    };

    setChecked(ui.checkBoxUseAnimations, settings->useAnimations());
    setChecked(ui.checkBoxUseTimeIntervalForDoNotDisturbMode, settings->useTimeIntervalOnDoNotDisturbMode());
    {
        const QSignalBlocker startBlocker(ui.timeEditStartDoNotDisturbMode);
        const QSignalBlocker endBlocker(ui.timeEditEndDoNotDisturbMode);
        ui.timeEditStartDoNotDisturbMode->setTime(settings->turnOnDoNotDisturbModeStartTime());
        ui.timeEditEndDoNotDisturbMode->setTime(settings->turnOnDoNotDisturbModeEndTime());
    }
    {
        const QSignalBlocker blocker(ui.spinBoxNoticationsLimit);
        ui.spinBoxNoticationsLimit->setValue(settings->notificationsLimit());
    }
    setChecked(ui.checkBoxIgnoreAlertSystemTrayIcon, settings->ignoreAlertSystemTrayIcon());
    setChecked(ui.checkBoxHideNoNotificationsSystemTrayIcon, settings->hideNoNotificationsSystemTrayIcon());
    setChecked(ui.checkBoxCriticalPopupsInDoNotDisturbMode, settings->criticalPopupsInDoNotDisturbMode());
    setChecked(ui.checkBoxShowPopupsInLockScreen, settings->showPopupsInLockScreen());
    setChecked(ui.checkBoxShowPopupsOnScreenUnlock, settings->showPopupsOnScreenUnlock());
    setChecked(ui.checkBoxDoNotDistrubOnScreenShare, settings->doNotDistrubOnScreenShare());
    setChecked(ui.checkBoxDoNotDistrubOnFullscreenMode, settings->doNotDistrubOnFullScreenMode());
    setChecked(ui.checkBoxExpandPopups, settings->expandPopups());
    // Enabled from the setting itself, since the box's toggled signal is blocked.
    ui.checkBoxExpandPopupsOnlyOnElide->setEnabled(settings->expandPopups());
    setChecked(ui.checkBoxExpandPopupsOnlyOnElide, settings->expandPopupsOnlyOnElide());

    mirrorPopupPositionSelector();

    // A direction other than the two known ones checks neither button.
    {
        const QSignalBlocker downBlocker(ui.radioButtonDirectionFromDownToUp);
        const QSignalBlocker upBlocker(ui.radioButtonDirectionFromUpToDown);
        const int direction = settings->popupDirection();
        // Exclusivity is lifted for the moment so both buttons can be unchecked together.
        ui.radioButtonDirectionFromDownToUp->setAutoExclusive(false);
        ui.radioButtonDirectionFromUpToDown->setAutoExclusive(false);
        ui.radioButtonDirectionFromDownToUp->setChecked(direction == VeskNotifications::Settings::FromDownToUp);
        ui.radioButtonDirectionFromUpToDown->setChecked(direction == VeskNotifications::Settings::FromUpToDown);
        ui.radioButtonDirectionFromDownToUp->setAutoExclusive(true);
        ui.radioButtonDirectionFromUpToDown->setAutoExclusive(true);
    }

    // Compared before the controls move, since afterwards they always match the settings.
    const bool countChanged = ui.sliderPopupCount->value() != settings->popupCount() ||
        ui.checkBoxPopupCountByPrimaryScreenHeight->isChecked() != settings->isPopupCountByPrimaryScreenHeight();
    {
        const QSignalBlocker blocker(ui.sliderPopupCount);
        ui.sliderPopupCount->setValue(settings->popupCount());
    }
    setChecked(ui.checkBoxPopupCountByPrimaryScreenHeight, settings->isPopupCountByPrimaryScreenHeight());

    const int timeout = settings->popupTimeout();
    {
        const QSignalBlocker blocker(ui.sliderPopupHideTime);
        ui.sliderPopupHideTime->setValue(toSeconds(timeout));
    }
    // Decided from the rounded slider value, so a stored 400 ms puts the slider at 0 and checks
    // never-hide.
    setChecked(ui.checkBoxPopupNeverHide, ui.sliderPopupHideTime->value() <= 0);
    // Zero or less leaves the last positive time-out in place for later restore.
    if (timeout > 0) {
        lastPopupTimeout = timeout;
    }

    q->updateUseTimeIntervalForDoNotDisturbMode();
    q->updateBanPopupOnLockScreen();
    q->updatePopupHideTimeLabel();
    q->updatePopupCountLabel();
    q->updatePopupDirectionState();
    // Only a new count or mode needs a new answer from the center.
    if (countChanged) {
        q->updatePopupCountWarning();
    }
}

void KCMNotificationsPrivate::onPopupHideTimeSliderChanged(int seconds)
{
    // For example a slider at 5 stores 5000 ms, and 0 stores 0, meaning never hide.
    const int timeout = seconds * 1000;
    settings->setPopupTimeout(timeout);
    {
        // Blocked so the never-hide handler does not run again and move the slider.
        const QSignalBlocker blocker(ui.checkBoxPopupNeverHide);
        ui.checkBoxPopupNeverHide->setChecked(timeout <= 0);
    }
    if (timeout > 0) {
        lastPopupTimeout = timeout;
    }
    q->updatePopupHideTimeLabel();
}

void KCMNotificationsPrivate::onPopupNeverHideToggled(bool checked)
{
    if (checked) {
        // Moving the slider writes a time-out of 0 through its own handler; a slider already at 0
        // emits nothing.
        ui.sliderPopupHideTime->setValue(0);
        return;
    }
    // A last time-out under half a second would bring the slider back to 0, so the default is
    // restored instead.
    if (toSeconds(lastPopupTimeout) < 1) {
        settings->resetPopupTimeout();
        lastPopupTimeout = settings->popupTimeout();
    }
    // A changed slider value writes the restored time-out through the slider's handler.
    ui.sliderPopupHideTime->setValue(toSeconds(lastPopupTimeout));
    // The default itself may round to no time at all; the box stays as the
    // slider says.
    const QSignalBlocker blocker(ui.checkBoxPopupNeverHide);
    ui.checkBoxPopupNeverHide->setChecked(ui.sliderPopupHideTime->value() <= 0);
}

void KCMNotificationsPrivate::applyPopupCountWarning(int maximum)
{
    // A maximum of -1, from a failed question, or anything under 2 hides the warning; with a
    // maximum of 3 and the slider at 5 it shows.
    const bool show = !ui.checkBoxPopupCountByPrimaryScreenHeight->isChecked() && maximum >= 2 && maximum < ui.sliderPopupCount->value();
    ui.kmessagewidgetPopupCountWarning->setVisible(show);
    // The signal carries the maximum whether or not the warning shows.
    Q_EMIT q->popupCountWarningUpdated(maximum);
}

KCMNotifications::KCMNotifications(QWidget *parent, const QVariantList &args)
    : KCModule(parent, args)
    , d(new KCMNotificationsPrivate(this))
{
    // The form is built first: every later step uses its widgets.
    d->ui.setupUi(this);
    // Shown only once the center has answered that the count is too high.
    d->ui.kmessagewidgetPopupCountWarning->hide();
    // The models exist before the controls are tied, and the sources page gets the module here.
    d->setUpEmbeddedParts();
    d->connectControls();
    // The pop-up settings tab is the first one shown.
    d->ui.tabWidget->setCurrentWidget(d->ui.tabPopupSettings);

    auto *about = new KAboutData(moduleName, i18n("Configure notifications"), QStringLiteral("5.0"));
    setAboutData(about);
    setQuickHelp(i18n("This module lets you manage application and system notifications."));
    // Defaults is offered too: the module restores every default on request.
    setButtons(Help | Default | Apply);

    // The arguments are read before the first event-loop turn, so the queued call below already
    // sees the initial source.
    const Arguments arguments = parseArguments(args);
    d->useKNotifyConfig = arguments.useKNotifyConfig;
    setInitialDesktopEntry(arguments.desktopEntry);
    setInitialNotifyRcName(arguments.notifyRcName);
    setInitialEventId(arguments.eventId);

    // Queued, so it runs only once control returns to the event loop after construction.
    QMetaObject::invokeMethod(this, &KCMNotifications::onFirstLoadDone, Qt::QueuedConnection);

    d->lastPopupTimeout = d->settings->popupTimeout();
    d->centerInterface.reset(new RuMorvelsysVeskNotificationsInterface(centerService, centerPath, QDBusConnection::sessionBus()));
    // Bounds how long a pending question to the center waits before failing.
    d->centerInterface->setTimeout(centerTimeoutMs);
    // Every control starts at the stored value; the count warning asks the
    // center once here.
    d->mirrorSettings();
    updatePopupCountWarning();
}

KCMNotifications::~KCMNotifications() = default;

KCMNotifications::Arguments KCMNotifications::parseArguments(const QVariantList &args)
{
    const QCommandLineOption desktopEntry(QStringLiteral("desktop-entry"), QString(), QStringLiteral("desktop-entry"));
    const QCommandLineOption notifyRc(QStringLiteral("notifyrc"), QString(), QStringLiteral("notifyrcname"));
    const QCommandLineOption eventId(QStringLiteral("event-id"), QString(), QStringLiteral("event-id"));
    const QCommandLineOption useKNotifyConfig(QStringLiteral("use-knotify-config"), QString(), QStringLiteral("use-knotify-config"));

    // The parser treats the first element as the program name, so the module name fills that
    // place.
    QStringList commandLine {moduleName};
    for (const QVariant &arg : args) {
        QString text = arg.toString();
        // The switch counts when present, with or without a value.
        if (text == QLatin1String("--use-knotify-config") || text == QLatin1String("-use-knotify-config")) {
            // Given an explicit empty value, the switch is set without taking the next argument as
            // its value.
            text = QStringLiteral("--use-knotify-config=");
        }
        commandLine << text;
    }

    QCommandLineParser parser;
    parser.addOptions({desktopEntry, notifyRc, eventId, useKNotifyConfig});
    // Unknown options are ignored: the known ones are still read.
    parser.parse(commandLine);

    Arguments result;
    result.desktopEntry = parser.value(desktopEntry);
    result.notifyRcName = parser.value(notifyRc);
    result.eventId = parser.value(eventId);
    // Set counts as on, whatever value follows the switch.
    result.useKNotifyConfig = parser.isSet(useKNotifyConfig);
    return result;
}

SourcesModel *KCMNotifications::sourcesModel() const
{
    return d->sourcesModel;
}

FilterProxyModel *KCMNotifications::filteredModel() const
{
    return d->filteredModel;
}

VeskNotifications::Settings *KCMNotifications::settings() const
{
    return d->settings;
}

QString KCMNotifications::initialDesktopEntry() const
{
    return d->initialDesktopEntry;
}

void KCMNotifications::setInitialDesktopEntry(const QString &desktopEntry)
{
    // The change signal is emitted only for a different value.
    if (d->initialDesktopEntry != desktopEntry) {
        d->initialDesktopEntry = desktopEntry;
        Q_EMIT initialDesktopEntryChanged();
    }
}

QString KCMNotifications::initialNotifyRcName() const
{
    return d->initialNotifyRcName;
}

void KCMNotifications::setInitialNotifyRcName(const QString &notifyRcName)
{
    if (d->initialNotifyRcName != notifyRcName) {
        d->initialNotifyRcName = notifyRcName;
        Q_EMIT initialNotifyRcNameChanged();
    }
}

QString KCMNotifications::initialEventId() const
{
    return d->initialEventId;
}

void KCMNotifications::setInitialEventId(const QString &eventId)
{
    if (d->initialEventId != eventId) {
        d->initialEventId = eventId;
        Q_EMIT initialEventIdChanged();
    }
}

bool KCMNotifications::useKNotifyConfig() const
{
    return d->useKNotifyConfig;
}

void KCMNotifications::load()
{
    d->settings->load();
}

void KCMNotifications::save()
{
    d->settings->save();
}

void KCMNotifications::defaults()
{
    d->settings->defaults();
}

void KCMNotifications::onFirstLoadDone()
{
    // Only a named source opens the application page; otherwise the pop-up tab stays current.
    if (!d->initialDesktopEntry.isEmpty() || !d->initialNotifyRcName.isEmpty()) {
        openSourcesSettings();
    }
}

void KCMNotifications::openSourcesSettings()
{
    d->ui.tabWidget->setCurrentWidget(d->ui.tabApplicationSettings);
}

void KCMNotifications::updateBanPopupOnLockScreen()
{
    // The warning shows only when lock-screen pop-ups are turned on and the utility reports them
    // banned.
    const bool banned = d->settings->showPopupsInLockScreen() && VeskUtils::isVeskNotificationsBanOnLockScreen();
    d->ui.kmessagewidgetBanPopupsOnLockScreen->setVisible(banned);
}

void KCMNotifications::updatePopupHideTimeLabel()
{
    const int seconds = d->ui.sliderPopupHideTime->value();
    // The slider is in seconds, and 0 shows as never.
    d->ui.labelPopupHideTime->setText(seconds == 0 ? i18n("Never") : i18np("%1 second", "%1 seconds", seconds));
}

void KCMNotifications::updatePopupCountLabel()
{
    const bool byHeight = d->ui.checkBoxPopupCountByPrimaryScreenHeight->isChecked();
    // In by-height mode the slider is disabled, and the label names the mode instead of a number.
    d->ui.sliderPopupCount->setEnabled(!byHeight);
    d->ui.labelPopupCount->setText(byHeight ? i18n("By primary screen height") : QString::number(d->ui.sliderPopupCount->value()));
}

void KCMNotifications::updatePopupDirectionState()
{
    QWidget *group = d->ui.widgetPopupDirection;
    // Read from the settings, not the controls; a count of one is checked first, so its reason
    // wins when both apply.
    if (!d->settings->isPopupCountByPrimaryScreenHeight() && d->settings->popupCount() == 1) {
        group->setEnabled(false);
        group->setToolTip(i18n("Count of simultaneously displayed is one"));
    } else if (d->settings->popupPosition() == NotificationManager::Settings::CloseToWidget) {
        group->setEnabled(false);
        group->setToolTip(i18n("Depending on taskbar position"));
    } else {
        group->setEnabled(true);
        group->setToolTip(QString());
    }
}

void KCMNotifications::updatePopupCountWarning()
{
    // Counted even when no question is sent, so an answer still pending for an older state is
    // dropped.
    const quint64 question = ++d->countQuestion;
    if (d->ui.checkBoxPopupCountByPrimaryScreenHeight->isChecked()) {
        // In by-height mode no count is chosen, so there is nothing to warn about.
        d->ui.kmessagewidgetPopupCountWarning->setVisible(false);
        return;
    }
    // Asked without waiting: an absent center answers at once with an error,
    // a hung one is given up after the interface's time-out, and the page
    // stays usable meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(d->centerInterface->GetMaxPopupCountOnPrimaryScreen(), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher *call) {
        // The watcher deletes itself once answered, whether or not the answer is still current.
        call->deleteLater();
        if (question != d->countQuestion) {
            return;
        }
        const QDBusPendingReply<int> reply = *call;
        // An error answer gives -1, which hides the warning.
        d->applyPopupCountWarning(reply.isValid() ? reply.value() : -1);
    });
}

void KCMNotifications::updateUseTimeIntervalForDoNotDisturbMode()
{
    const bool on = d->settings->useTimeIntervalOnDoNotDisturbMode();
    d->ui.timeEditStartDoNotDisturbMode->setEnabled(on);
    d->ui.timeEditEndDoNotDisturbMode->setEnabled(on);
}

void KCMNotifications::configureEvents(const QString &notifyRcName, const QString &eventId, QWidget *parent)
{
    // The dialog has no parent widget and deletes itself when closed.
    auto *dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(i18n("Configure events"));
    if (parent && parent->window()->windowHandle()) {
        // Creates the native window so its handle exists for the transient parent; the dialog is
        // modal only in that case.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(parent->window()->windowHandle());
        dialog->setModal(true);
    }

    auto *layout = new QVBoxLayout(dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, dialog);
    QPushButton *apply = buttons->button(QDialogButtonBox::Apply);
    // Apply starts off and turns on when the settings widget reports a change.
    apply->setEnabled(false);

    // Each kind of settings widget keeps its own stored dialog size.
    const QString groupName = d->useKNotifyConfig ? QStringLiteral("KNotifyConfig") : QStringLiteral("VeskNotifyConfig");
    if (d->useKNotifyConfig) {
        auto *widget = new KNotifyConfigWidget(dialog);
        layout->addWidget(widget);
        // OK and Apply both save; OK also closes the dialog through accepted.
        connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, widget, &KNotifyConfigWidget::save);
        connect(apply, &QPushButton::clicked, widget, &KNotifyConfigWidget::save);
        connect(widget, &KNotifyConfigWidget::changed, apply, &QPushButton::setEnabled);
        widget->setApplication(notifyRcName, QString(), QString());
        if (!eventId.isEmpty()) {
            widget->selectEvent(eventId);
        }
    } else {
        auto *widget = new Vesk::NotifyConfigWidget(dialog);
        layout->addWidget(widget);
        connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, widget, &Vesk::NotifyConfigWidget::save);
        connect(apply, &QPushButton::clicked, widget, &Vesk::NotifyConfigWidget::save);
        connect(widget, &Vesk::NotifyConfigWidget::changed, apply, &QPushButton::setEnabled);
        // Both widget kinds get the same calls: the notifyrc name, then the event to select when
        // one is given.
        widget->setApplication(notifyRcName, QString(), QString());
        if (!eventId.isEmpty()) {
            widget->selectEvent(eventId);
        }
    }
    // Saved once Apply has stored it: Apply stays off until the next change.
    connect(apply, &QPushButton::clicked, apply, [apply] { apply->setEnabled(false); });
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    KConfigGroup group(KSharedConfig::openConfig(), groupName);
    const QSize size = group.readEntry("DialogSize", QSize());
    // A stored size is used only when both sides are positive; otherwise the dialog keeps its own
    // size.
    if (size.width() > 0 && size.height() > 0) {
        dialog->resize(size);
    }
    // The size is written whenever the dialog finishes, by OK or Cancel alike.
    connect(dialog, &QDialog::finished, dialog, [dialog, groupName] {
        KConfigGroup group(KSharedConfig::openConfig(), groupName);
        group.writeEntry("DialogSize", dialog->size());
        group.sync();
    });
    dialog->show();
}
