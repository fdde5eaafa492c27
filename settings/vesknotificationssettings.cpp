/*
 * Keeps this program's notification settings in its own file on top of those of
 * NotificationManager::Settings, whose load, save and defaults are always called first. Values
 * live in two maps keyed either "Group/Key" or by group, source name and key joined by a
 * separator. `values` holds the current state, including unsaved edits, and `stored` holds what
 * was last read from or written to the file; dirtyMorvel() is true when the two differ. Every
 * setter goes through setValue() and applyValues(), which emit settingsChanged and
 * dirtyMorvelChanged. A config watcher merges outside changes into the maps through mergeStored(),
 * keeping keys that were edited here and not yet saved.
 */
#include "vesknotificationssettings.h"

#include <KConfigGroup>
#include <KConfigWatcher>
#include <KSharedConfig>

namespace VeskNotifications {
namespace {
// The file of this class's values; the base class keeps its own.
const char configName[] = "vesknotificationsrc";
// Top-level groups for per-source entries: desktop entry names go under Applications and notifyrc
// names under Services. Each source is a subgroup holding the keys below.
const char applicationsGroup[] = "Applications";
const char servicesGroup[] = "Services";
// The only per-source keys that readSources() reads from the file; any other entry in a source
// group is ignored.
const char behaviorKey[] = "Behavior";
const char criticalPolicyKey[] = "CriticalPopupsInDoNotDisturbModePolicy";
const char lockScreenPolicyKey[] = "PopupsLockScreenPolicy";
// The two time keys are stored as "HH:mm:ss" text and parsed back to QTime; isTimeKey() picks them
// out.
const char disableStartTimeKey[] = "PopupsTurnOnDisableStartTime";
const char disableEndTimeKey[] = "PopupsTurnOnDisableEndTime";
// Joins group, source name and key in per-source map keys. splitKey() treats any key containing it
// as per-source, so a source name containing '/' stays a single group name.
const QChar separator(0x1f);
// The flags the base class is given. Other flags, such as DisablePopupPlaySound, are kept only in
// this class's file; see setApplicationBehavior().
const int baseBehaviorMask = Settings::ShowPopups | Settings::ShowPopupsInDoNotDisturbMode | Settings::ShowInHistory | Settings::ShowBadges;

// Values by key: "Group/Key" for the general values, and
// "<Applications|Services><sep><source name><sep><Key>" for per-source ones.
using Values = QMap<QString, QVariant>;

// Defaults as a user expects them on first start: five pop-ups for five
// seconds (the base class's time-out) next to the tray, animated, up to 1000
// notifications kept, and do-not-disturb while a full-screen window or a
// screen share is active.
const Values &generalDefaults()
{
    // These keys are the only general entries readStored() looks for. The type of each default
    // decides how fromText() parses the stored text.
    static const Values defaults {
        {QStringLiteral("General/ExpandPopups"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("General/ExpandPopupsOnlyOnElide"), QVariant::fromValue<bool>(true)},
        {QStringLiteral("General/UseAnimations"), QVariant::fromValue<bool>(true)},
        {QStringLiteral("General/ShowPopupsInLockScreen"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("General/ShowPopupsOnScreenUnlock"), QVariant::fromValue<bool>(true)},
        {QStringLiteral("General/PopupCountByPrimaryScreenHeight"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("General/HideNoNotificationsSystemTrayIcon"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("General/IgnoreAlertSystemTrayIcon"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("General/PopupCount"), QVariant::fromValue<int>(5)},
        {QStringLiteral("General/NotificationsLimit"), QVariant::fromValue<int>(1000)},
        {QStringLiteral("General/PopupDirection"), QVariant::fromValue<int>(Settings::FromDownToUp)},
        {QStringLiteral("DoNotDisturb/PermanentInhibited"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("DoNotDisturb/InhibitedBySessionId"), QVariant::fromValue<QString>(QString())},
        {QStringLiteral("DoNotDisturb/UseTimeInterval"), QVariant::fromValue<bool>(false)},
        {QStringLiteral("DoNotDisturb/TimeIntervalStart"), QVariant::fromValue<QTime>(QTime(22, 0))},
        {QStringLiteral("DoNotDisturb/TimeIntervalEnd"), QVariant::fromValue<QTime>(QTime(7, 0))},
        {QStringLiteral("DoNotDisturb/OnFullScreenMode"), QVariant::fromValue<bool>(true)},
        {QStringLiteral("DoNotDisturb/OnScreenShare"), QVariant::fromValue<bool>(true)},
    };
    // Built once, on first call, as a function-local static.
    return defaults;
}

// A policy that is absent or outside the known ones reads as the default policy.
Settings::NotificationPolicy policyFromValue(const QVariant &value)
{
    // An invalid variant, such as a missing map entry, makes toInt fail, so an absent policy takes
    // this path.
    bool ok = false;
    const int policy = value.toInt(&ok);
    // Only values from Always through Never are accepted; anything outside that range becomes
    // AsEveryone.
    if (!ok || policy < Settings::Always || policy > Settings::Never) {
        return Settings::AsEveryone;
    }
    return static_cast<Settings::NotificationPolicy>(policy);
}

// No range check: every bit of the integer is kept as a flag, and an invalid variant gives an
// empty flag set.
Settings::NotificationBehaviors behaviorsFromValue(const QVariant &value)
{
    return Settings::NotificationBehaviors(value.toInt());
}

bool isTimeKey(const QString &key)
{
    return key == QLatin1String(disableStartTimeKey) || key == QLatin1String(disableEndTimeKey);
}

// For example, group "Services", name "foo" and key "Behavior" give "Services", separator, "foo",
// separator, "Behavior".
QString sourceKey(const char *group, const QString &name, const char *key)
{
    return QLatin1String(group) + separator + name + separator + QLatin1String(key);
}

// An invalid time is written as empty text. readSources() cannot parse that back, so the entry is
// dropped on the next read.
QString timeText(const QTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Seconds are optional on reading: "22:30" fails the first format and parses with the second.
QTime timeFromText(const QString &text)
{
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!time.isValid()) {
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    }
    return time;
}

// Converts a stored text to the type of `model`; an invalid variant when the
// text does not convert.
QVariant fromText(const QString &text, const QVariant &model)
{
    // The model only supplies the target type; its value is not used.
    switch (static_cast<int>(model.type())) {
    case QMetaType::Bool: {
        // Accepts true/false/1/0 in any letter case, with surrounding spaces trimmed. Text such as
        // "yes" gives an invalid variant, so the caller falls back to the default.
        const QString lower = text.trimmed().toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1")) {
            return true;
        }
        if (lower == QLatin1String("false") || lower == QLatin1String("0")) {
            return false;
        }
        return QVariant();
    }
    // " 5" gives 5, while "abc" or an empty text gives an invalid variant.
    case QMetaType::Int: {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QMetaType::QTime: {
        const QTime time = timeFromText(text.trimmed());
        return time.isValid() ? QVariant(time) : QVariant();
    }
    // Other types, such as the session id string, are taken as they are and never fail.
    default:
        return text;
    }
}

// The inverse of fromText(): booleans become "true"/"false", times become "HH:mm:ss", and integers
// and strings become their usual text.
QString toText(const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QTime:
        return timeText(value.toTime());
    default:
        return value.toString();
    }
}

// Every subgroup of the group is treated as a source name. Only keys that are present and parse
// are inserted, so getters see a missing or unreadable entry as absent.
void readSources(const KSharedConfig::Ptr &config, const char *groupName, Values &values)
{
    const KConfigGroup group = config->group(groupName);
    const QStringList names = group.groupList();
    for (const QString &name : names) {
        const KConfigGroup source = group.group(name);
        for (const char *key : {behaviorKey, criticalPolicyKey, lockScreenPolicyKey, disableStartTimeKey, disableEndTimeKey}) {
            if (!source.hasKey(key)) {
                continue;
            }
            // Behaviors and policies are both parsed as integers; only the two time keys are
            // parsed as QTime.
            const QVariant model = isTimeKey(QLatin1String(key)) ? QVariant(QTime()) : QVariant(0);
            const QVariant value = fromText(source.readEntry(key, QString()), model);
            if (value.isValid()) {
                values.insert(sourceKey(groupName, name, key), value);
            }
        }
    }
}

// Splits a key into its configuration group (nested names) and entry key.
void splitKey(const QString &key, QStringList &groups, QString &entry)
{
    // "General/PopupCount" gives groups ["General"] and entry "PopupCount". A per-source key gives
    // [group, source name] and the key.
    if (key.contains(separator)) {
        groups = key.split(separator);
    } else {
        groups = key.split(QLatin1Char('/'));
    }
    entry = groups.takeLast();
}

// The first name is a top-level group and each further name is a subgroup of the one before it.
KConfigGroup groupOf(const KSharedConfig::Ptr &config, const QStringList &names)
{
    KConfigGroup group = config->group(names.first());
    for (int i = 1; i < names.size(); ++i) {
        group = group.group(names.at(i));
    }
    return group;
}
} // namespace

// Holds the two value maps, the file and the watcher behind the public Settings.
class SettingsPrivate
{
public:
    explicit SettingsPrivate(Settings *q);

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    Values readStored() const;
    void writeStored();
    // Takes over stored values that this object has not changed itself.
    void mergeStored();
    // Replaces the current values, emitting what changed.
    void applyValues(const Values &newValues, const Values &newStored);

    Settings::NotificationBehaviors behavior(const char *group, const QString &name) const;
    Settings::BehaviorMap behaviors(const char *group) const;
    Settings::NotificationPolicy policy(const char *group, const QString &name, const char *key) const;
    Settings::PolicyMap policies(const char *group, const char *key) const;
    // The values of `key` of every source of `group`, by source name.
    template<typename T> QMap<QString, T> sourceValues(const char *group, const char *key, T (*convert)(const QVariant &)) const;
    QStringList soundDisabled(const char *group) const;

    Settings *const q;
    // This class's own file, opened by name through KSharedConfig.
    KSharedConfig::Ptr config;
    // Reports changes to the file; the constructor connects it to mergeStored().
    KConfigWatcher::Ptr watcher;
    // Current values, including edits not yet saved. After readStored() it holds every general
    // key; per-source keys are present only when they have an entry.
    Values values;
    // The file state as of the last load, save or merge. dirtyMorvel() compares it with `values`.
    Values stored;
};

SettingsPrivate::SettingsPrivate(Settings *q)
    : q(q)
    , config(KSharedConfig::openConfig(QLatin1String(configName)))
{
}

// A missing general key falls back to its default. For per-source keys there is no default, so the
// result is an invalid variant.
QVariant SettingsPrivate::value(const QString &key) const
{
    return values.value(key, generalDefaults().value(key));
}

void SettingsPrivate::setValue(const QString &key, const QVariant &value)
{
    // Returns early only when the key is already present with an equal value. An absent per-source
    // key is inserted even when the getter already gave that value, which makes the object dirty.
    if (values.contains(key) && values.value(key) == value) {
        return;
    }
    // A copy is built so that applyValues() can compare old with new before replacing them.
    Values newValues = values;
    newValues.insert(key, value);
    applyValues(newValues, stored);
}

// Every general key gets an entry, either the parsed file text or its default. Per-source keys
// appear only when stored and parsable.
Values SettingsPrivate::readStored() const
{
    Values result;
    const Values &defaults = generalDefaults();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        QStringList groups;
        QString entry;
        splitKey(it.key(), groups, entry);
        const KConfigGroup group = groupOf(config, groups);
        QVariant value;
        // The hasKey check lets a missing entry keep the default. Text that fails to parse also
        // falls back to the default on the next line.
        if (group.hasKey(entry.toUtf8().constData())) {
            value = fromText(group.readEntry(entry.toUtf8().constData(), QString()), it.value());
        }
        result.insert(it.key(), value.isValid() ? value : it.value());
    }
    readSources(config, applicationsGroup, result);
    readSources(config, servicesGroup, result);
    return result;
}

// First deletes the file entries of keys that `stored` has and `values` lacks, such as per-source
// keys dropped by defaults(). It then writes every value, so after a save the file holds all
// general keys, even those equal to their defaults.
void SettingsPrivate::writeStored()
{
    // Notify makes the writes visible to config watchers, including this class's own.
    const KConfig::WriteConfigFlags flags = KConfig::Persistent | KConfig::Notify;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!values.contains(it.key())) {
            QStringList groups;
            QString entry;
            splitKey(it.key(), groups, entry);
            KConfigGroup group = groupOf(config, groups);
            group.deleteEntry(entry.toUtf8().constData(), flags);
        }
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QStringList groups;
        QString entry;
        splitKey(it.key(), groups, entry);
        KConfigGroup group = groupOf(config, groups);
        group.writeEntry(entry.toUtf8().constData(), toText(it.value()), flags);
    }
    // Writes the queued entries to disk.
    config->sync();
}

// Suppose PopupCount was changed here from 5 to 3 without saving, and another writer sets
// UseAnimations to false. The merge keeps 3, takes false, and stores the new file state, so the
// object stays dirty only for PopupCount.
void SettingsPrivate::mergeStored()
{
    // Drops KConfig's cached data so readStored() sees the file as it is now.
    config->reparseConfiguration();
    const Values newStored = readStored();
    Values newValues = values;
    QStringList keys = values.keys() + stored.keys() + newStored.keys();
    keys.removeDuplicates();
    for (const QString &key : qAsConst(keys)) {
        // Presence is compared as well as value, because QMap::value gives an invalid variant both
        // for a missing key and for a key holding one.
        const bool changedHere = values.value(key) != stored.value(key) || values.contains(key) != stored.contains(key);
        if (changedHere) {
            continue;
        }
        // A key that is unchanged here follows the file: it is updated, or removed when the file
        // no longer has it.
        if (newStored.contains(key)) {
            newValues.insert(key, newStored.value(key));
        } else {
            newValues.remove(key);
        }
    }
    // Replacing `stored` too means a local edit that now equals the file's value no longer counts
    // as dirty.
    applyValues(newValues, newStored);
}

// settingsChanged is emitted only when `values` really changes. Changing only `stored`, as save()
// does, can still toggle dirtiness without it.
void SettingsPrivate::applyValues(const Values &newValues, const Values &newStored)
{
    // Dirtiness is captured before the maps are replaced, so dirtyMorvelChanged fires only when it
    // actually flips.
    const bool wasDirty = q->dirtyMorvel();
    const bool changed = newValues != values;
    values = newValues;
    stored = newStored;
    if (changed) {
        Q_EMIT q->settingsChanged();
    }
    if (wasDirty != q->dirtyMorvel()) {
        Q_EMIT q->dirtyMorvelChanged();
    }
}

// A per-source entry of this class wins. Without one, the base class's flags are used, limited to
// the base mask.
Settings::NotificationBehaviors SettingsPrivate::behavior(const char *group, const QString &name) const
{
    const QVariant stored = values.value(sourceKey(group, name, behaviorKey));
    if (stored.isValid()) {
        return Settings::NotificationBehaviors(stored.toInt());
    }
    // The qualified calls reach the base class's own implementation, not this class's
    // applicationBehavior(), which would call back here. Any group text other than "Applications"
    // goes to the services lookup.
    const auto base = QLatin1String(group) == QLatin1String(applicationsGroup) ? q->NotificationManager::Settings::applicationBehavior(name)
                                                                               : q->NotificationManager::Settings::serviceBehavior(name);
    return Settings::NotificationBehaviors(static_cast<int>(base) & baseBehaviorMask);
}

// Only sources with an entry of their own are included; unlike behavior(), there is no fallback to
// the base class.
template<typename T> QMap<QString, T> SettingsPrivate::sourceValues(const char *group, const char *key, T (*convert)(const QVariant &)) const
{
    QMap<QString, T> result;
    const QString prefix = QLatin1String(group) + separator;
    const QString suffix = separator + QLatin1String(key);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().startsWith(prefix) && it.key().endsWith(suffix)) {
            // With prefix "Services"+separator (9 characters) and suffix separator+"Behavior" (9
            // characters), the 21-character key for "foo" gives mid(9, 3), which is "foo".
            const QString name = it.key().mid(prefix.size(), it.key().size() - prefix.size() - suffix.size());
            result.insert(name, convert(it.value()));
        }
    }
    return result;
}

Settings::BehaviorMap SettingsPrivate::behaviors(const char *group) const
{
    return sourceValues(group, behaviorKey, &behaviorsFromValue);
}

// A source without an entry reads as AsEveryone.
Settings::NotificationPolicy SettingsPrivate::policy(const char *group, const QString &name, const char *key) const
{
    return policyFromValue(values.value(sourceKey(group, name, key)));
}

Settings::PolicyMap SettingsPrivate::policies(const char *group, const char *key) const
{
    return sourceValues(group, key, &policyFromValue);
}

// Lists the sources whose own flags include DisablePopupPlaySound; sources without an entry here
// are never listed.
QStringList SettingsPrivate::soundDisabled(const char *group) const
{
    QStringList result;
    const Settings::BehaviorMap all = behaviors(group);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value().testFlag(Settings::DisablePopupPlaySound)) {
            result << it.key();
        }
    }
    return result;
}

// The maps start equal, so a new object is not dirty.
Settings::Settings(QObject *parent)
    : NotificationManager::Settings(parent)
    , d(new SettingsPrivate(this))
{
    d->stored = d->readStored();
    d->values = d->stored;
    // The watcher is created after the first read, so only later changes to the file reach
    // mergeStored().
    d->watcher = KConfigWatcher::create(d->config);
    // With `this` as the connection context, the connection ends when the object is destroyed.
    connect(d->watcher.data(), &KConfigWatcher::configChanged, this, [this] { d->mergeStored(); });
}

Settings::~Settings()
{
    delete d;
}

// Discards unsaved edits: both maps become the file's current contents, so the object is clean
// afterwards.
void Settings::load()
{
    NotificationManager::Settings::load();
    d->config->reparseConfiguration();
    const Values stored = d->readStored();
    d->applyValues(stored, stored);
}

// writeStored() still needs the old `stored` to know which entries to delete, so the maps are made
// equal only after it runs.
void Settings::save()
{
    NotificationManager::Settings::save();
    d->writeStored();
    d->applyValues(d->values, d->values);
}

// Only general defaults go into `values`, so every per-source entry leaves it. Because `stored` is
// kept, the object turns dirty, and a following save() deletes those entries from the file.
void Settings::defaults()
{
    NotificationManager::Settings::defaults();
    d->applyValues(generalDefaults(), d->stored);
}

// Compares the whole maps, so any differing, added or removed key counts.
bool Settings::dirtyMorvel() const
{
    return d->values != d->stored;
}

// The general getters read through value() and so fall back to generalDefaults() when a key is
// missing.
bool Settings::expandPopups() const
{
    return d->value(QStringLiteral("General/ExpandPopups")).toBool();
}

void Settings::setExpandPopups(bool value)
{
    d->setValue(QStringLiteral("General/ExpandPopups"), value);
}

bool Settings::expandPopupsOnlyOnElide() const
{
    return d->value(QStringLiteral("General/ExpandPopupsOnlyOnElide")).toBool();
}

void Settings::setExpandPopupsOnlyOnElide(bool value)
{
    d->setValue(QStringLiteral("General/ExpandPopupsOnlyOnElide"), value);
}

bool Settings::useAnimations() const
{
    return d->value(QStringLiteral("General/UseAnimations")).toBool();
}

void Settings::setUseAnimations(bool value)
{
    d->setValue(QStringLiteral("General/UseAnimations"), value);
}

bool Settings::showPopupsInLockScreen() const
{
    return d->value(QStringLiteral("General/ShowPopupsInLockScreen")).toBool();
}

void Settings::setShowPopupsInLockScreen(bool value)
{
    d->setValue(QStringLiteral("General/ShowPopupsInLockScreen"), value);
}

bool Settings::showPopupsOnScreenUnlock() const
{
    return d->value(QStringLiteral("General/ShowPopupsOnScreenUnlock")).toBool();
}

void Settings::setShowPopupsOnScreenUnlock(bool value)
{
    d->setValue(QStringLiteral("General/ShowPopupsOnScreenUnlock"), value);
}

bool Settings::isPopupCountByPrimaryScreenHeight() const
{
    return d->value(QStringLiteral("General/PopupCountByPrimaryScreenHeight")).toBool();
}

void Settings::setPopupCountByPrimaryScreenHeight(bool value)
{
    d->setValue(QStringLiteral("General/PopupCountByPrimaryScreenHeight"), value);
}

bool Settings::hideNoNotificationsSystemTrayIcon() const
{
    return d->value(QStringLiteral("General/HideNoNotificationsSystemTrayIcon")).toBool();
}

void Settings::setHideNoNotificationsSystemTrayIcon(bool value)
{
    d->setValue(QStringLiteral("General/HideNoNotificationsSystemTrayIcon"), value);
}

bool Settings::ignoreAlertSystemTrayIcon() const
{
    return d->value(QStringLiteral("General/IgnoreAlertSystemTrayIcon")).toBool();
}

void Settings::setIgnoreAlertSystemTrayIcon(bool value)
{
    d->setValue(QStringLiteral("General/IgnoreAlertSystemTrayIcon"), value);
}

// Five by default; the value is returned unchecked, as stored.
int Settings::popupCount() const
{
    return d->value(QStringLiteral("General/PopupCount")).toInt();
}

void Settings::setPopupCount(int value)
{
    d->setValue(QStringLiteral("General/PopupCount"), value);
}

int Settings::notificationsLimit() const
{
    return d->value(QStringLiteral("General/NotificationsLimit")).toInt();
}

void Settings::setNotificationsLimit(int value)
{
    d->setValue(QStringLiteral("General/NotificationsLimit"), value);
}

int Settings::popupDirection() const
{
    return d->value(QStringLiteral("General/PopupDirection")).toInt();
}

void Settings::setPopupDirection(int value)
{
    d->setValue(QStringLiteral("General/PopupDirection"), value);
}

bool Settings::notificationsPermanentInhibited() const
{
    return d->value(QStringLiteral("DoNotDisturb/PermanentInhibited")).toBool();
}

void Settings::setNotificationsPermanentInhibited(bool value)
{
    d->setValue(QStringLiteral("DoNotDisturb/PermanentInhibited"), value);
}

QString Settings::notificationsInhibitedBySessionId() const
{
    return d->value(QStringLiteral("DoNotDisturb/InhibitedBySessionId")).toString();
}

void Settings::setNotificationsInhibitedBySessionId(const QString &value)
{
    d->setValue(QStringLiteral("DoNotDisturb/InhibitedBySessionId"), value);
}

bool Settings::useTimeIntervalOnDoNotDisturbMode() const
{
    return d->value(QStringLiteral("DoNotDisturb/UseTimeInterval")).toBool();
}

void Settings::setUseTimeIntervalOnDoNotDisturbMode(bool value)
{
    d->setValue(QStringLiteral("DoNotDisturb/UseTimeInterval"), value);
}

QTime Settings::turnOnDoNotDisturbModeStartTime() const
{
    return d->value(QStringLiteral("DoNotDisturb/TimeIntervalStart")).toTime();
}

void Settings::setTurnOnDoNotDisturbModeStartTime(const QTime &value)
{
    d->setValue(QStringLiteral("DoNotDisturb/TimeIntervalStart"), value);
}

QTime Settings::turnOnDoNotDisturbModeEndTime() const
{
    return d->value(QStringLiteral("DoNotDisturb/TimeIntervalEnd")).toTime();
}

void Settings::setTurnOnDoNotDisturbModeEndTime(const QTime &value)
{
    d->setValue(QStringLiteral("DoNotDisturb/TimeIntervalEnd"), value);
}

bool Settings::doNotDistrubOnFullScreenMode() const
{
    return d->value(QStringLiteral("DoNotDisturb/OnFullScreenMode")).toBool();
}

void Settings::setDoNotDistrubOnFullScreenMode(bool value)
{
    d->setValue(QStringLiteral("DoNotDisturb/OnFullScreenMode"), value);
}

bool Settings::doNotDistrubOnScreenShare() const
{
    return d->value(QStringLiteral("DoNotDisturb/OnScreenShare")).toBool();
}

void Settings::setDoNotDistrubOnScreenShare(bool value)
{
    d->setValue(QStringLiteral("DoNotDisturb/OnScreenShare"), value);
}

// An empty string is also the default, so after saving, the entry is written as empty text.
void Settings::resetNotificationsInhibitedBySessionId()
{
    setNotificationsInhibitedBySessionId(QString());
}

Settings::NotificationBehaviors Settings::applicationBehavior(const QString &desktopEntry) const
{
    return d->behavior(applicationsGroup, desktopEntry);
}

void Settings::setApplicationBehavior(const QString &desktopEntry, NotificationBehaviors behaviors)
{
    // The base class keeps its flags too: its blacklists follow them.
    NotificationManager::Settings::setApplicationBehavior(desktopEntry,
                                                          NotificationManager::Settings::NotificationBehaviors(static_cast<int>(behaviors) & baseBehaviorMask));
    // The full flags, including those outside the base mask, are kept here. applicationBehavior()
    // reads them back before it consults the base class.
    d->setValue(sourceKey(applicationsGroup, desktopEntry, behaviorKey), static_cast<int>(behaviors));
}

Settings::NotificationBehaviors Settings::serviceBehavior(const QString &notifyRcName) const
{
    return d->behavior(servicesGroup, notifyRcName);
}

void Settings::setServiceBehavior(const QString &notifyRcName, NotificationBehaviors behaviors)
{
    // The base class receives only the flags it knows; this class's extra flags go to its own file
    // below.
    NotificationManager::Settings::setServiceBehavior(notifyRcName,
                                                      NotificationManager::Settings::NotificationBehaviors(static_cast<int>(behaviors) & baseBehaviorMask));
    d->setValue(sourceKey(servicesGroup, notifyRcName, behaviorKey), static_cast<int>(behaviors));
}

Settings::NotificationPolicy Settings::applicationCriticalPopupsInDoNotDisturbModePolicy(const QString &source) const
{
    return d->policy(applicationsGroup, source, criticalPolicyKey);
}

// Stored as a plain integer without a check; policyFromValue() range-checks it on reading.
void Settings::setApplicationCriticalPopupsInDoNotDisturbModePolicy(const QString &source, NotificationPolicy policy)
{
    d->setValue(sourceKey(applicationsGroup, source, criticalPolicyKey), static_cast<int>(policy));
}

Settings::NotificationPolicy Settings::applicationPopupsLockScreenPolicy(const QString &source) const
{
    return d->policy(applicationsGroup, source, lockScreenPolicyKey);
}

void Settings::setApplicationPopupsLockScreenPolicy(const QString &source, NotificationPolicy policy)
{
    d->setValue(sourceKey(applicationsGroup, source, lockScreenPolicyKey), static_cast<int>(policy));
}

// Reads the map directly with no default, so a source without an entry gives an invalid QTime.
QTime Settings::applicationPopupsTurnOnDisableStartTime(const QString &source) const
{
    return d->values.value(sourceKey(applicationsGroup, source, disableStartTimeKey)).toTime();
}

void Settings::setApplicationPopupsTurnOnDisableStartTime(const QString &source, const QTime &time)
{
    d->setValue(sourceKey(applicationsGroup, source, disableStartTimeKey), time);
}

QTime Settings::applicationPopupsTurnOnDisableEndTime(const QString &source) const
{
    return d->values.value(sourceKey(applicationsGroup, source, disableEndTimeKey)).toTime();
}

void Settings::setApplicationPopupsTurnOnDisableEndTime(const QString &source, const QTime &time)
{
    d->setValue(sourceKey(applicationsGroup, source, disableEndTimeKey), time);
}

Settings::NotificationPolicy Settings::serviceCriticalPopupsInDoNotDisturbModePolicy(const QString &source) const
{
    return d->policy(servicesGroup, source, criticalPolicyKey);
}

void Settings::setServiceCriticalPopupsInDoNotDisturbModePolicy(const QString &source, NotificationPolicy policy)
{
    d->setValue(sourceKey(servicesGroup, source, criticalPolicyKey), static_cast<int>(policy));
}

Settings::NotificationPolicy Settings::servicePopupsLockScreenPolicy(const QString &source) const
{
    return d->policy(servicesGroup, source, lockScreenPolicyKey);
}

void Settings::setServicePopupsLockScreenPolicy(const QString &source, NotificationPolicy policy)
{
    d->setValue(sourceKey(servicesGroup, source, lockScreenPolicyKey), static_cast<int>(policy));
}

QTime Settings::servicePopupsTurnOnDisableStartTime(const QString &source) const
{
    return d->values.value(sourceKey(servicesGroup, source, disableStartTimeKey)).toTime();
}

void Settings::setServicePopupsTurnOnDisableStartTime(const QString &source, const QTime &time)
{
    d->setValue(sourceKey(servicesGroup, source, disableStartTimeKey), time);
}

QTime Settings::servicePopupsTurnOnDisableEndTime(const QString &source) const
{
    return d->values.value(sourceKey(servicesGroup, source, disableEndTimeKey)).toTime();
}

void Settings::setServicePopupsTurnOnDisableEndTime(const QString &source, const QTime &time)
{
    d->setValue(sourceKey(servicesGroup, source, disableEndTimeKey), time);
}

// Includes only sources with their own behavior entry in this class's values.
Settings::BehaviorMap Settings::applicationsBehaviors() const
{
    return d->behaviors(applicationsGroup);
}

Settings::BehaviorMap Settings::servicesBehaviors() const
{
    return d->behaviors(servicesGroup);
}

// Sources with a policy entry, each checked by policyFromValue(), so out-of-range entries show as
// AsEveryone.
Settings::PolicyMap Settings::criticalPopupsInDoNotDisturbModePolicyApplications() const
{
    return d->policies(applicationsGroup, criticalPolicyKey);
}

Settings::PolicyMap Settings::criticalPopupsInDoNotDisturbModePolicyServices() const
{
    return d->policies(servicesGroup, criticalPolicyKey);
}

Settings::PolicyMap Settings::popupsLockScreenPolicyApplications() const
{
    return d->policies(applicationsGroup, lockScreenPolicyKey);
}

Settings::PolicyMap Settings::popupsLockScreenPolicyServices() const
{
    return d->policies(servicesGroup, lockScreenPolicyKey);
}

// Derived from the per-source behavior flags rather than from a separate list in the file.
QStringList Settings::popupDisablePlaySoundApplications() const
{
    return d->soundDisabled(applicationsGroup);
}

QStringList Settings::popupDisablePlaySoundServices() const
{
    return d->soundDisabled(servicesGroup);
}

} // namespace VeskNotifications
