#pragma once

#include <notificationmanager/notifications.h>

#include <KJob>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class NotificationPrivate;

// A snapshot of one notification or file-transfer job row of the notification
// model, with the grouping counters of the center's category model and the
// notification's sound hints. It keeps persistent indexes back into the model
// (and into the proxy model it was taken from) so that actions, closing and
// expiry reach the right row. A record does not follow later changes of its
// row; make a new one to refresh it.
//
// Copies are deep. A moved-from record may only be destroyed or assigned to.
class Notification
{
public:
    Notification();
    Notification(const Notification &other);
    Notification(Notification &&other) noexcept;
    Notification &operator=(const Notification &other);
    Notification &operator=(Notification &&other) noexcept;
    virtual ~Notification();

    // Builds a record from a row of the notification model. `proxyIndex` is
    // the same row in the proxy model the caller works with, or invalid; the
    // grouping values it supplies win over the source row's.
    static Notification createFromIndex(const QModelIndex &index, NotificationManager::Notifications &model, const QModelIndex &proxyIndex);

    // The configuration key of notifications from applications without a desktop entry.
    static QString otherDesktopEntry();
    static QList<QUrl> stringListToUrlList(const QStringList &list);

    // The desktop entry, or otherDesktopEntry() when there is none.
    QString desktopEntry() const;
    bool isJobStateStopped() const;
    bool isKillable() const;
    bool isSuspendable() const;

    // Copies the grouping fields from a row, read through the index's own model.
    void setGroupData(const QModelIndex &index);
    // Takes "sound-file", "sound-name" and "suppress-sound" from notification hints.
    void readSoundHints(const QMap<QString, QVariant> &hints);

    void setProxyIndex(const QPersistentModelIndex &index) const;

    uint id() const;
    void setId(uint value);
    QDateTime created() const;
    void setCreated(const QDateTime &value);
    QDateTime updated() const;
    void setUpdated(const QDateTime &value);
    bool read() const;
    void setRead(bool value);
    QString summary() const;
    void setSummary(const QString &value);
    QString body() const;
    void setBody(const QString &value);
    QString icon() const;
    void setIcon(const QString &value);
    QImage image() const;
    void setImage(const QImage &value);
    void setDesktopEntry(const QString &value);
    QString notifyRcName() const;
    void setNotifyRcName(const QString &value);
    QString eventId() const;
    void setEventId(const QString &value);
    QString applicationName() const;
    void setApplicationName(const QString &value);
    QString applicationIconName() const;
    void setApplicationIconName(const QString &value);
    QString originName() const;
    void setOriginName(const QString &value);
    QStringList actionNames() const;
    void setActionNames(const QStringList &value);
    QStringList actionLabels() const;
    void setActionLabels(const QStringList &value);
    bool hasDefaultAction() const;
    void setHasDefaultAction(bool value);
    QString defaultActionLabel() const;
    void setDefaultActionLabel(const QString &value);
    QList<QUrl> urls() const;
    void setUrls(const QList<QUrl> &value);
    NotificationManager::Notifications::Urgency urgency() const;
    void setUrgency(NotificationManager::Notifications::Urgency value);
    int timeout() const;
    void setTimeout(int value);
    bool configurable() const;
    void setConfigurable(bool value);
    QString configureActionLabel() const;
    void setConfigureActionLabel(const QString &value);
    QString soundFilePath() const;
    void setSoundFilePath(const QString &value);
    QString soundName() const;
    void setSoundName(const QString &value);
    bool isSuppressSound() const;
    void setSuppressSound(bool value);
    bool expired() const;
    void setExpired(bool value);
    bool dismissed() const;
    void setDismissed(bool value);
    bool isGroup() const;
    void setIsGroup(bool value);
    bool isInGroup() const;
    void setIsInGroup(bool value);
    int groupNotificationsCount() const;
    void setGroupNotificationsCount(int value);
    int groupJobsCount() const;
    void setGroupJobsCount(int value);
    int groupCompletedJobsCount() const;
    void setGroupCompletedJobsCount(int value);
    int groupJobsPecentages() const;
    void setGroupJobsPecentages(int value);
    bool isJob() const;
    void setIsJob(bool value);
    int percentage() const;
    void setPercentage(int value);
    int errorId() const;
    void setErrorId(int value);
    NotificationManager::Notifications::JobState jobState() const;
    void setJobState(NotificationManager::Notifications::JobState value);
    KJob::Capabilities capabilities() const;
    void setCapabilities(KJob::Capabilities value);
    bool hasDetails() const;
    void hasDetails(bool value);
    unsigned long long speed() const;
    void setSpeed(unsigned long long value);
    unsigned long long processedBytes() const;
    void setProcessedBytes(unsigned long long value);
    unsigned long long processedDirectories() const;
    void setProcessedDirectories(unsigned long long value);
    unsigned long long processedFiles() const;
    void setProcessedFiles(unsigned long long value);
    unsigned long long totalBytes() const;
    void setTotalBytes(unsigned long long value);
    unsigned long long totalDirectories() const;
    void setTotalDirectories(unsigned long long value);
    unsigned long long totalFiles() const;
    void setTotalFiles(unsigned long long value);
    QPersistentModelIndex index() const;
    void setIndex(const QPersistentModelIndex &value);
    QPersistentModelIndex proxyIndex() const;

private:
    NotificationPrivate *d;
};

Q_DECLARE_METATYPE(Notification)
