/*
 * Settings is a process-wide singleton. On construction it loads the do-not-disturb dialog's
 * remembered choice, the animation interval and the lock-screen pop-up options from one INI file,
 * and it writes the dialog choice back on every change. Enumerations are stored as names:
 * enumText() and enumValue() map values to names through fixed tables and fall back to a default
 * for unknown values or names. Construction first moves a file from the old settings location into
 * place, then reads the settings, then creates the shared notification settings object, which the
 * lock-screen loading consults for counts and timeouts. A separate path edits the theme file's
 * locker list and rewrites only that value in the file's bytes.
 */
#include "settings.h"
#include "settings_p.h"

#include <inifile.h>
#include <veskcore.h>
#include <veskutils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {
// The do-not-disturb dialog's defaults: permanent, 30 minutes.
const int defaultTimeVariant = 0;
// This is an index into timeIntervalTexts, naming "Minute30".
const int defaultTimeInterval = 2;
// Milliseconds, with the fallbacks that loadSettings() describes.
const int defaultAnimationInterval = 280;

const char dndGroup[] = "DoNotDisturbModeEnableSettings";
const char timeVariantKey[] = "CurrentTimeVariant";
const char timeIntervalKey[] = "CurrentTimeInterval";
const char timeIntervalGroup[] = "TimeIntervalSettings";
const char animationKey[] = "Animation";
const char lockScreenGroup[] = "VeskLockScreenSettings";
const char lockPositionKey[] = "PopupPosition";
const char lockDirectionKey[] = "PopupDirection";
const char lockCountKey[] = "PopupCount";
const char lockCountByHeightKey[] = "PopupCountByPrimaryScreenHeight";
const char lockTimeoutKey[] = "PopupTimeout";

// The position of each name is its enumerator's value, and both enumText() and enumValue() depend
// on that order.
const char *const timeVariantTexts[] = {"Permanent", "Interval", "UntilApplicationRestart"};
const char *const timeIntervalTexts[] = {"Minute5", "Minute15", "Minute30", "Hour", "Hour2", "Hour4", "Hour8", "Hour24"};
const char *const popupPositionTexts[] = {"CloseToWidget", "TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomCenter", "BottomRight"};
const char *const popupDirectionTexts[] = {"FromDownToUp", "FromUpToDown"};

template<size_t N> QString enumText(const char *const (&texts)[N], int value, int defaultValue)
{
    // An out-of-range value writes the default's name; for example, 9 for an interval becomes
    // "Minute30".
    if (value < 0 || value >= static_cast<int>(N)) {
        value = defaultValue;
    }
    return QLatin1String(texts[value]);
}

template<size_t N> int enumValue(const char *const (&texts)[N], const QString &text, int defaultValue)
{
    // The comparison ignores case, so "hour2" in the file reads as Hour2 (4). An unknown name
    // yields defaultValue.
    const QString lower = text.toLower();
    for (size_t i = 0; i < N; ++i) {
        if (lower == QString::fromLatin1(texts[i]).toLower()) {
            return static_cast<int>(i);
        }
    }
    return defaultValue;
}

QString key(const char *group, const char *name)
{
    // Builds the "group/name" key path that QSettings uses for a key inside a group.
    return QLatin1String(group) + QLatin1Char('/') + QLatin1String(name);
}

bool isInQuotes(const QString &value)
{
    // At least two characters are required, so a lone '"' is not taken as an empty quoted list.
    return value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
}

QByteArray trimmedLower(const QByteArray &text)
{
    return text.trimmed().toLower();
}
} // namespace

// SettingsPrivate

QString SettingsPrivate::veskThemeConfigFileName()
{
    return veskGetPath(3) + QStringLiteral("/current.themerc");
}

QString SettingsPrivate::veskThemeConfigVariablesGroupName()
{
    return QStringLiteral("Variables");
}

QString SettingsPrivate::veskThemeConfigLockerOnTopList()
{
    return QStringLiteral("LockerOnTopList");
}

QSettings *SettingsPrivate::createOldNotificationSettings()
{
    // Only this object's file name is used, to locate the old file.
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vesk-notifications"), QStringLiteral("zevavodizadad-ivarod"));
}

void SettingsPrivate::migrateOldNotificationSettings()
{
    const std::unique_ptr<QSettings> oldSettings(createOldNotificationSettings());
    const QString oldFileName = oldSettings->fileName();
    // With no old file there is nothing to migrate. When the new file already exists it is not
    // overwritten, and the old file stays where it is.
    if (!QFileInfo::exists(oldFileName)) {
        return;
    }
    const QString newFileName = Settings::notificationSettingsFileName();
    if (QFileInfo::exists(newFileName)) {
        qCritical("Failed to migrate old config file because new config file exists \"%s\"!", qUtf8Printable(newFileName));
        return;
    }
    // The target directory may not exist yet, and rename() does not create it.
    QDir().mkpath(QFileInfo(newFileName).absolutePath());
    if (!QFile::rename(oldFileName, newFileName)) {
        qCritical("Failed to rename old config file \"%s\" to new file name \"%s\"!", qUtf8Printable(oldFileName), qUtf8Printable(newFileName));
    }
}

QString SettingsPrivate::programBaseName()
{
    // The executable's file name without its last suffix is the entry looked up in, and added to,
    // the locker list.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool SettingsPrivate::lockerListContains(const QString &value, const QString &name)
{
    // Entries are separated by ':' and may be wrapped in double quotes, which are stripped before
    // splitting. The comparison is case-sensitive, and the empty entry after a trailing ':' never
    // matches a nonempty name.
    QString list = value;
    if (isInQuotes(list)) {
        list = list.mid(1, list.size() - 2);
    }
    return list.split(QLatin1Char(':')).contains(name);
}

QString SettingsPrivate::lockerListWithProgram(const QString &value, const QString &name)
{
    // The name is inserted before the closing quote, with a leading ':' only when the list does
    // not already end in one. A quoted a:b becomes a quoted a:b:name:, and an empty quoted list
    // becomes a quoted name:.
    if (isInQuotes(value)) {
        if (value.size() == 2) {
            return QLatin1Char('"') + name + QStringLiteral(":\"");
        }
        const int closing = value.size() - 1;
        const QString inserted =
            value.at(closing - 1) == QLatin1Char(':') ? QString(name + QLatin1Char(':')) : QString(QLatin1Char(':') + name + QLatin1Char(':'));
        return value.left(closing) + inserted + value.mid(closing);
    }
    // Unquoted lists follow the same rule: empty gives name:, a: gives a:name:, and a gives
    // a:name:.
    if (value.isEmpty()) {
        return name + QLatin1Char(':');
    }
    if (value.endsWith(QLatin1Char(':'))) {
        return value + name + QLatin1Char(':');
    }
    return value + QLatin1Char(':') + name + QLatin1Char(':');
}

QByteArray SettingsPrivate::iniDocumentWithValue(const QByteArray &document, const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    // A UTF-8 byte-order mark is no part of the first line; it stays in front.
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    if (document.startsWith(byteOrderMark)) {
        return byteOrderMark + iniDocumentWithValue(document.mid(byteOrderMark.size()), section, key, value);
    }

    // Section and key names are compared lowered and, on the document side, trimmed, so case and
    // surrounding blanks do not matter.
    const QByteArray wantedSection = section.toLower();
    const QByteArray wantedKey = key.toLower();
    QByteArray currentSection;
    bool sectionSeen = false;
    // Where a new key line goes: after the last key line of the first section.
    int insertAt = -1;
    bool inFirstSection = false;
    // The value of the last line of the key: the INI reader merges sections
    // of the same name and lets the last line of a repeated key win.
    int valueStart = -1;
    int valueEnd = -1;
    // This becomes "\r\n" once any line ends in CR, so added lines follow the file's style.
    QByteArray lineEnd = "\n";

    int start = 0;
    while (start < document.size()) {
        // The last line may lack '\n'. Then next is the document's end, which ends the loop.
        int end = document.indexOf('\n', start);
        const int next = end < 0 ? document.size() : end + 1;
        if (end < 0) {
            end = document.size();
        }
        int contentEnd = end;
        if (contentEnd > start && document.at(contentEnd - 1) == '\r') {
            --contentEnd;
            lineEnd = "\r\n";
        }
        const QByteArray line = document.mid(start, contentEnd - start);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            const int close = trimmed.indexOf(']');
            // A header without ']' takes the rest of the line as its name.
            currentSection = trimmedLower(trimmed.mid(1, close < 0 ? -1 : close - 1));
            // Only the first header of the section takes new keys. Later headers of the same name
            // still set currentSection, so a key under them is found and replaced.
            inFirstSection = currentSection == wantedSection && !sectionSeen;
            if (inFirstSection) {
                sectionSeen = true;
                insertAt = next;
            }
        } else if (currentSection == wantedSection && !trimmed.isEmpty() && !trimmed.startsWith(';') && !trimmed.startsWith('#')) {
            const int equals = line.indexOf('=');
            if (equals >= 0 && trimmedLower(line.left(equals)) == wantedKey) {
                // Keep the key, the "=" and the blanks after it; replace the value only.
                int position = equals + 1;
                while (position < line.size() && (line.at(position) == ' ' || line.at(position) == '\t')) {
                    ++position;
                }
                valueStart = start + position;
                valueEnd = contentEnd;
            }
            // Each key line of the first section moves the insertion point past itself, so a new
            // key follows the last key, ahead of any trailing comments.
            if (inFirstSection && equals >= 0) {
                insertAt = next;
            }
        }
        start = next;
    }

    if (valueStart >= 0) {
        // Only the value's bytes change: with value a:b:, the line L = a: in section V becomes L =
        // a:b:, and every other byte stays.
        return document.left(valueStart) + value + document.mid(valueEnd);
    }
    const QByteArray newLine = key + '=' + value + lineEnd;
    if (sectionSeen) {
        QByteArray result = document.left(insertAt);
        // The slice can lack a final '\n' only when the section's last key line ends the document
        // without one.
        if (!result.isEmpty() && !result.endsWith('\n')) {
            result += lineEnd;
        }
        return result + newLine + document.mid(insertAt);
    }
    QByteArray result = document;
    if (!result.isEmpty() && !result.endsWith('\n')) {
        result += lineEnd;
    }
    // When no such section exists, the header and the key are appended at the end, after a line
    // end if the document lacked one.
    return result + '[' + section + ']' + lineEnd + newLine;
}

// Settings

Settings *Settings::instance()
{
    // A function-local static is built on the first call and destroyed at program exit.
    static Settings settings;
    return &settings;
}

Settings::Settings()
    : d(new SettingsPrivate)
{
    // Migration runs first so that loadSettings() reads the moved file.
    SettingsPrivate::migrateOldNotificationSettings();
    loadSettings();
    // The notification settings are created after loadSettings() but before the lock-screen
    // settings, which read their pop-up count and timeout.
    d->notify = new VeskNotifications::Settings(nullptr);
    loadVeskLockScreenSettings();
}

Settings::~Settings()
{
    // notify is deleted before d, which holds the only pointer to it.
    delete d->notify;
    delete d;
}

QString Settings::notificationSettingsFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kestrom/vesk-notifications.conf");
}

QSettings *Settings::createNotificationSettings()
{
    return new QSettings(notificationSettingsFileName(), QSettings::IniFormat);
}

const VeskColorTheme &Settings::colorTheme() const
{
    return d->colorTheme;
}

void Settings::updateColorTheme()
{
    d->colorTheme = VeskUtils::genColorTheme();
}

unsigned Settings::preferredWidthPercentage() const
{
    return d->preferredWidthPercentage;
}

unsigned Settings::minimumWidth() const
{
    return d->minimumWidth;
}

void Settings::setMinimumWidth(const unsigned &minimumWidth)
{
    d->minimumWidth = minimumWidth;
}

unsigned Settings::maximumWidth() const
{
    return d->maximumWidth;
}

void Settings::setMaximumWidth(const unsigned &maximumWidth)
{
    d->maximumWidth = maximumWidth;
}

double Settings::maximumWidthScale() const
{
    return d->maximumWidthScale;
}

void Settings::setMaximumWidthScale(const double &maximumWidthScale)
{
    d->maximumWidthScale = maximumWidthScale;
}

double Settings::expandWidthScale() const
{
    return d->expandWidthScale;
}

int Settings::currentDoNotDisturbModeEnableTimeVariant() const
{
    return d->currentTimeVariant;
}

void Settings::setCurrentDoNotDisturbModeEnableTimeVariant(int timeVariant)
{
    // An unchanged value skips the write. Any change rewrites both dialog keys.
    if (d->currentTimeVariant == timeVariant) {
        return;
    }
    d->currentTimeVariant = timeVariant;
    saveSettings();
}

int Settings::currentDoNotDisturbModeEnableTimeInterval() const
{
    return d->currentTimeInterval;
}

void Settings::setCurrentDoNotDisturbModeEnableTimeInterval(int timeInterval)
{
    if (d->currentTimeInterval == timeInterval) {
        return;
    }
    d->currentTimeInterval = timeInterval;
    saveSettings();
}

int Settings::animationInterval() const
{
    return d->animationInterval;
}

int Settings::veskLockScreenPopupPosition() const
{
    return d->lockScreenPopupPosition;
}

int Settings::veskLockScreenPopupDirection() const
{
    return d->lockScreenPopupDirection;
}

bool Settings::veskLockScreenPopupCountFromNotificationManager() const
{
    return d->lockScreenPopupCountFromNotificationManager;
}

int Settings::veskLockScreenPopupCount() const
{
    return d->lockScreenPopupCount;
}

bool Settings::isVeskLockScreenPopupCountByPrimaryScreenHeight() const
{
    return d->lockScreenPopupCountByPrimaryScreenHeight;
}

int Settings::veskLockScreenPopupTimeout() const
{
    return d->lockScreenPopupTimeout;
}

VeskNotifications::Settings *Settings::notify() const
{
    return d->notify;
}

void Settings::loadSettings()
{
    const std::unique_ptr<QSettings> settings(createNotificationSettings());
    // A missing key reads as the default's name, so the choice starts as Permanent and Minute30.
    d->currentTimeVariant = timeVariantValue(settings->value(key(dndGroup, timeVariantKey), timeVariantText(defaultTimeVariant)).toString());
    d->currentTimeInterval = timeIntervalValue(settings->value(key(dndGroup, timeIntervalKey), timeIntervalText(defaultTimeInterval)).toString());

    const QString animation = key(timeIntervalGroup, animationKey);
    // A missing key is written with the default and synced at once, so the file then lists the
    // option.
    if (!settings->contains(animation)) {
        settings->setValue(animation, defaultAnimationInterval);
        settings->sync();
        d->animationInterval = defaultAnimationInterval;
    } else {
        bool ok = false;
        const int interval = settings->value(animation).toInt(&ok);
        // The pop-ups' move animations run for this long. A text that is no
        // number would read as 0 ms and a negative value is no duration: with
        // either the pop-ups would jump instead of sliding, so both keep the
        // default interval. 0 written as such is the user's choice and stays.
        d->animationInterval = ok && interval >= 0 ? interval : defaultAnimationInterval;
    }
}

void Settings::saveSettings()
{
    // The values reach the file when the QSettings object is destroyed at the end of this scope.
    const std::unique_ptr<QSettings> settings(createNotificationSettings());
    settings->setValue(key(dndGroup, timeVariantKey), timeVariantText(d->currentTimeVariant));
    settings->setValue(key(dndGroup, timeIntervalKey), timeIntervalText(d->currentTimeInterval));
}

void Settings::loadVeskLockScreenSettings()
{
    const std::unique_ptr<QSettings> settings(createNotificationSettings());
    settings->beginGroup(QLatin1String(lockScreenGroup));
    const QVariant position = settings->value(QLatin1String(lockPositionKey));
    const QVariant direction = settings->value(QLatin1String(lockDirectionKey));
    const QVariant count = settings->value(QLatin1String(lockCountKey));
    const QVariant countByHeight = settings->value(QLatin1String(lockCountByHeightKey));
    const QVariant timeout = settings->value(QLatin1String(lockTimeoutKey));

    // A default-constructed SettingsPrivate supplies the starting values, which any stored value
    // below then overrides.
    const SettingsPrivate initial;
    d->lockScreenPopupPosition = initial.lockScreenPopupPosition;
    d->lockScreenPopupDirection = initial.lockScreenPopupDirection;
    d->lockScreenPopupCountFromNotificationManager = initial.lockScreenPopupCountFromNotificationManager;
    d->lockScreenPopupCount = initial.lockScreenPopupCount;
    d->lockScreenPopupCountByPrimaryScreenHeight = initial.lockScreenPopupCountByPrimaryScreenHeight;
    d->lockScreenPopupTimeout = initial.lockScreenPopupTimeout;

    if (position.isValid()) {
        d->lockScreenPopupPosition = popupPositionValue(position.toString());
    } else {
        // A missing key is written back with the value in use, so the file gains each option once.
        settings->setValue(QLatin1String(lockPositionKey), popupPositionText(d->lockScreenPopupPosition));
    }

    if (direction.isValid()) {
        d->lockScreenPopupDirection = popupDirectionValue(direction.toString());
    } else {
        settings->setValue(QLatin1String(lockDirectionKey), popupDirectionText(d->lockScreenPopupDirection));
    }

    int storedCount = 0;
    if (count.isValid()) {
        storedCount = count.toInt();
    } else {
        settings->setValue(QLatin1String(lockCountKey), 0);
    }
    // A stored 0, or a missing key, takes the count from the shared notification settings. The
    // count is kept at least 1 either way, so a stored -3 ends up as 1.
    if (storedCount == 0) {
        d->lockScreenPopupCountFromNotificationManager = true;
        d->lockScreenPopupCount = d->notify ? d->notify->popupCount() : 0;
    } else {
        d->lockScreenPopupCountFromNotificationManager = false;
        d->lockScreenPopupCount = storedCount;
    }
    d->lockScreenPopupCount = qMax(1, d->lockScreenPopupCount);

    // A missing key is written as true, while the value in use stays the starting one.
    if (countByHeight.isValid()) {
        d->lockScreenPopupCountByPrimaryScreenHeight = countByHeight.toBool();
    } else {
        settings->setValue(QLatin1String(lockCountByHeightKey), true);
    }

    int storedTimeout = 0;
    if (timeout.isValid()) {
        storedTimeout = timeout.toInt();
    } else {
        settings->setValue(QLatin1String(lockTimeoutKey), 0);
    }
    // A timeout below 1 ms takes the shared pop-up timeout. A shared 0 gives 5,000 ms, and any
    // other value is raised to at least 1,000; a stored 500 likewise becomes 1,000.
    if (storedTimeout < 1) {
        const int shared = d->notify ? d->notify->popupTimeout() : 0;
        d->lockScreenPopupTimeout = shared == 0 ? 5000 : qMax(1000, shared);
    } else {
        d->lockScreenPopupTimeout = qMax(1000, storedTimeout);
    }

    settings->endGroup();
    // The sync writes out the keys added above.
    settings->sync();
}

bool Settings::loadShowOnSessionLockIsOn()
{
    const QString fileName = SettingsPrivate::veskThemeConfigFileName();
    CSimpleIniA ini;
    // An unreadable file, or a missing or empty value, counts as off.
    if (!VeskUtils::loadIniFile(ini, fileName)) {
        return false;
    }
    const QString value = QString::fromLatin1(ini.GetValue(SettingsPrivate::veskThemeConfigVariablesGroupName().toLatin1().constData(),
                                                           SettingsPrivate::veskThemeConfigLockerOnTopList().toLatin1().constData(),
                                                           ""));
    if (value.isEmpty()) {
        return false;
    }
    return SettingsPrivate::lockerListContains(value, SettingsPrivate::programBaseName());
}

bool Settings::saveShowOnSessionLockIsOn()
{
    const QString name = SettingsPrivate::programBaseName();
    if (name.isEmpty()) {
        return false;
    }
    const QString fileName = SettingsPrivate::veskThemeConfigFileName();
    const QByteArray section = SettingsPrivate::veskThemeConfigVariablesGroupName().toLatin1();
    const QByteArray listKey = SettingsPrivate::veskThemeConfigLockerOnTopList().toLatin1();

    // Read the bytes once: they are both parsed and, edited, written back.
    CSimpleIniA ini;
    QByteArray document;
    if (!VeskUtils::loadIniFile(ini, fileName, &document)) {
        qCritical("Can't read config file \"%s\"!", qUtf8Printable(fileName));
        return false;
    }

    // Passing nullptr as the default tells a missing key apart from an empty one.
    const char *stored = ini.GetValue(section.constData(), listKey.constData(), nullptr);
    const QString value = stored ? QString::fromLatin1(stored) : QString();
    // When the name is already listed, nothing is written and the call reports success.
    if (stored && SettingsPrivate::lockerListContains(value, name)) {
        return true;
    }

    const QByteArray newValue = SettingsPrivate::lockerListWithProgram(value, name).toLatin1();
    // The parsed copy is changed only to learn whether the change is accepted. It is never saved;
    // the file is written from the edited bytes, which keep the rest of the file's text.
    if (ini.SetValue(section.constData(), listKey.constData(), newValue.constData()) < 0) {
        qCritical("Can't change value(section=\"%s\", key=\"%s\") in config file \"%s\"!", section.constData(), listKey.constData(), qUtf8Printable(fileName));
        return false;
    }

    // Write a new file and put it in place of the old one only when it is
    // complete, so that a failure leaves the user's theme as it was.
    // Unbuffered, so that a short write shows in write()'s result instead of
    // being lost in the buffer flushed by commit().
    QSaveFile output(fileName);
    const QByteArray newDocument = SettingsPrivate::iniDocumentWithValue(document, section, listKey, newValue);
    // If any step fails, the temporary file is discarded and the old file stays in place.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || output.write(newDocument) != newDocument.size() || !output.commit()) {
        output.cancelWriting();
        qCritical("Can't write config file \"%s\"!", qUtf8Printable(fileName));
        return false;
    }
    qInfo("Changed value show popups on lock screen in vesk config. Need reboot!");
    return true;
}

QString Settings::timeVariantText(int timeVariant)
{
    return enumText(timeVariantTexts, timeVariant, defaultTimeVariant);
}

int Settings::timeVariantValue(const QString &text)
{
    return enumValue(timeVariantTexts, text, defaultTimeVariant);
}

QString Settings::timeIntervalText(int timeInterval)
{
    return enumText(timeIntervalTexts, timeInterval, defaultTimeInterval);
}

int Settings::timeIntervalValue(const QString &text)
{
    return enumValue(timeIntervalTexts, text, defaultTimeInterval);
}

QString Settings::popupPositionText(NotificationManager::Settings::PopupPosition position)
{
    return enumText(popupPositionTexts, position, NotificationManager::Settings::CloseToWidget);
}

NotificationManager::Settings::PopupPosition Settings::popupPositionValue(const QString &text)
{
    // An unknown name reads as CloseToWidget. Directions fall back to FromDownToUp in the same
    // way.
    return static_cast<NotificationManager::Settings::PopupPosition>(enumValue(popupPositionTexts, text, NotificationManager::Settings::CloseToWidget));
}

QString Settings::popupDirectionText(VeskNotifications::Settings::PopupDirection direction)
{
    return enumText(popupDirectionTexts, direction, VeskNotifications::Settings::FromDownToUp);
}

VeskNotifications::Settings::PopupDirection Settings::popupDirectionValue(const QString &text)
{
    return static_cast<VeskNotifications::Settings::PopupDirection>(enumValue(popupDirectionTexts, text, VeskNotifications::Settings::FromDownToUp));
}
