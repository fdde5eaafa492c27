/*
 * Holds a value-type snapshot of one notification model row, with its data in a heap-allocated
 * NotificationPrivate that the d pointer owns. createFromIndex fills the record from the row's
 * roles. It takes the grouping counters from the source row and lets the proxy row overwrite them,
 * then takes sound hints from the NotificationHintsStore for rows that are not jobs and job
 * counters from the row's Job object. Copying allocates a separate private object. Moving hands
 * the pointer over and leaves the source with a null d, which copy construction and both
 * assignments accept as a source. The remaining accessors read or write single fields and never
 * touch the model.
 */
#include "notification.h"
#include "notificationcategoryproxymodel.h"
#include "notificationhintsstore.h"
#include "notificationvalues_p.h"

#include <notificationmanager/job.h>

using NotificationManager::Job;
using NotificationManager::Notifications;

// Every default here is what a record built with Notification() reports, and the job fields keep
// these defaults for rows that are not jobs.
class NotificationPrivate
{
public:
    uint id = 0;
    QDateTime created;
    QDateTime updated;
    bool read = false;
    QString summary;
    QString body;
    QString icon;
    QImage image;
    QString desktopEntry;
    QString notifyRcName;
    QString eventId;
    QString applicationName;
    QString applicationIconName;
    QString originName;
    QStringList actionNames;
    QStringList actionLabels;
    bool hasDefaultAction = false;
    QString defaultActionLabel;
    QList<QUrl> urls;
    NotificationManager::Notifications::Urgency urgency = NotificationManager::Notifications::NormalUrgency;
    int timeout = 0;
    bool configurable = false;
    QString configureActionLabel;
    QString soundFilePath;
    QString soundName;
    bool suppressSound = false;
    bool expired = false;
    bool dismissed = false;
    bool isGroup = false;
    bool isInGroup = false;
    // Grouping counters, written by setGroupData from the source row and then from the proxy row
    // when one is given.
    int groupNotificationsCount = 0;
    int groupJobsCount = 0;
    int groupCompletedJobsCount = 0;
    int groupJobsPecentages = 0;
    bool isJob = false;
    int percentage = 0;
    int errorId = 0;
    NotificationManager::Notifications::JobState jobState = NotificationManager::Notifications::JobStateStopped;
    // Built only from the killable and suspendable roles; createFromIndex sets no other capability
    // flag.
    KJob::Capabilities capabilities = KJob::NoCapabilities;
    // False when the row carries no Job object or the job reports no details; the byte, file and
    // directory counters below then stay zero.
    bool hasDetails = false;
    unsigned long long speed = 0;
    unsigned long long processedBytes = 0;
    unsigned long long processedDirectories = 0;
    unsigned long long processedFiles = 0;
    unsigned long long totalBytes = 0;
    unsigned long long totalDirectories = 0;
    unsigned long long totalFiles = 0;
    // Persistent into whichever model the index given to createFromIndex came from; it follows row
    // moves and turns invalid when the row is removed.
    QPersistentModelIndex index;
    // Invalid unless a proxy index was passed to createFromIndex or set later.
    QPersistentModelIndex proxyIndex;
};

namespace {
// One instance per translation unit, returned by otherDesktopEntry() and used by desktopEntry() as
// the fallback key.
const QString otherEntry = QStringLiteral("@other");

// Accepts the enum stored directly or anything convertible to int, and casts that integer as it
// is. For example, the string "abc" fails toInt and yields JobStateStopped.
Notifications::JobState jobStateFrom(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Notifications::JobState>()) {
        return value.value<Notifications::JobState>();
    }
    bool ok = false;
    const int state = value.toInt(&ok);
    return ok ? static_cast<Notifications::JobState>(state) : Notifications::JobStateStopped;
}

// A variant holding a QImage, or one that QVariant can convert to QImage, gives that image.
// Anything else, including an invalid variant, gives a null QImage.
QImage imageFrom(const QVariant &value)
{
    if (value.userType() == QMetaType::QImage) {
        return value.value<QImage>();
    }
    if (value.canConvert<QImage>()) {
        return value.value<QImage>();
    }
    return QImage();
}
} // namespace

// Always allocates, so a record built here has a non-null d.
Notification::Notification()
    : d(new NotificationPrivate)
{
}

// Makes a deep copy of the private data; copying a moved-from record, whose d is null, gives a
// default record instead.
Notification::Notification(const Notification &other)
    : d(new NotificationPrivate(other.d ? *other.d : NotificationPrivate()))
{
}

// Takes the pointer without allocating; other is left with a null d and may only be destroyed or
// assigned to.
Notification::Notification(Notification &&other) noexcept
    : d(other.d)
{
    other.d = nullptr;
}

Notification &Notification::operator=(const Notification &other)
{
    if (this == &other) {
        return *this;
    }
    // The copy is taken before d is touched. A target emptied by a move gets a fresh allocation;
    // otherwise the existing allocation is overwritten in place.
    const NotificationPrivate copy = other.d ? *other.d : NotificationPrivate();
    if (d) {
        *d = copy;
    } else {
        d = new NotificationPrivate(copy);
    }
    return *this;
}

Notification &Notification::operator=(Notification &&other) noexcept
{
    if (this != &other) {
        // The self-check above is needed here: without it, delete d would free the very data that
        // is then assigned back.
        delete d;
        d = other.d;
        other.d = nullptr;
    }
    return *this;
}

Notification::~Notification()
{
    // Deleting a null d, left by a move, does nothing.
    delete d;
}

Notification Notification::createFromIndex(const QModelIndex &index, Notifications &model, const QModelIndex &proxyIndex)
{
    Notification notification;
    NotificationPrivate *d = notification.d;
    // An index from the given Notifications model is made persistent through that model; an index
    // from any other model is wrapped directly.
    if (index.model() == &model) {
        d->index = model.makePersistentModelIndex(index);
    } else {
        d->index = QPersistentModelIndex(index);
    }
    d->id = index.data(Notifications::IdRole).toUInt();
    d->summary = index.data(Qt::DisplayRole).toString();
    // The order matters: the source row's grouping values are written first and the proxy row's
    // overwrite them. A role a model does not provide reads as an invalid variant, which gives 0
    // or false.
    notification.setGroupData(index);
    if (proxyIndex.isValid()) {
        d->proxyIndex = QPersistentModelIndex(proxyIndex);
        notification.setGroupData(proxyIndex);
    }
    d->created = index.data(Notifications::CreatedRole).toDateTime();
    d->updated = index.data(Notifications::UpdatedRole).toDateTime();
    d->body = index.data(Notifications::BodyRole).toString();
    d->icon = index.data(Notifications::IconNameRole).toString();
    // A row without an image leaves a null QImage, because imageFrom rejects values it cannot
    // convert.
    d->image = imageFrom(index.data(Qt::DecorationRole));
    d->desktopEntry = index.data(Notifications::DesktopEntryRole).toString();
    d->notifyRcName = index.data(Notifications::NotifyRcNameRole).toString();
    d->applicationName = index.data(Notifications::ApplicationNameRole).toString();
    d->applicationIconName = index.data(Notifications::ApplicationIconNameRole).toString();
    d->originName = index.data(Notifications::OriginNameRole).toString();
    d->actionNames = index.data(Notifications::ActionNamesRole).toStringList();
    d->actionLabels = index.data(Notifications::ActionLabelsRole).toStringList();
    d->hasDefaultAction = index.data(Notifications::HasDefaultActionRole).toBool();
    d->defaultActionLabel = index.data(Notifications::DefaultActionLabelRole).toString();
    d->urls = stringListToUrlList(index.data(Notifications::UrlsRole).toStringList());
    d->urgency = NotificationValues::urgencyOf(index.data(Notifications::UrgencyRole));
    // The role is read as unsigned and then cast to int.
    d->timeout = static_cast<int>(index.data(Notifications::TimeoutRole).toUInt());
    d->configurable = index.data(Notifications::ConfigurableRole).toBool();
    d->configureActionLabel = index.data(Notifications::ConfigureActionLabelRole).toString();
    d->expired = index.data(Notifications::ExpiredRole).toBool();
    d->dismissed = index.data(Notifications::DismissedRole).toBool();
    d->read = index.data(Notifications::ReadRole).toBool();
    d->isJob = index.data(Notifications::TypeRole).toInt() == Notifications::JobType;
    // The linked model has no hints role; the hints store captured them as
    // the notification arrived. Jobs are numbered apart from notifications
    // and carry no hints.
    const NotificationHintsStore *store = NotificationHintsStore::instance();
    // Without a store instance, or for a job row, the three sound fields keep their defaults.
    if (store && !d->isJob) {
        notification.readSoundHints(store->hints(d->id));
    }
    // Job fields are read only for job rows; ordinary notifications keep the zero defaults.
    if (d->isJob) {
        d->percentage = index.data(Notifications::PercentageRole).toInt();
        d->errorId = index.data(Notifications::JobErrorRole).toInt();
        d->jobState = jobStateFrom(index.data(Notifications::JobStateRole));
        // Example: killable true and suspendable false give exactly KJob::Killable, so
        // isKillable() reports true and isSuspendable() reports false.
        KJob::Capabilities capabilities = KJob::NoCapabilities;
        if (index.data(Notifications::KillableRole).toBool()) {
            capabilities |= KJob::Killable;
        }
        if (index.data(Notifications::SuspendableRole).toBool()) {
            capabilities |= KJob::Suspendable;
        }
        d->capabilities = capabilities;
        // qobject_cast yields null when the role holds no object or an object that is not a Job;
        // hasDetails then stays false and no counter is read.
        const auto *job = qobject_cast<const Job *>(index.data(Notifications::JobDetailsRole).value<QObject *>());
        d->hasDetails = job && job->hasDetails();
        if (d->hasDetails) {
            d->speed = job->speed();
            d->processedBytes = job->processedBytes();
            d->processedFiles = job->processedFiles();
            d->processedDirectories = job->processedDirectories();
            d->totalBytes = job->totalBytes();
            d->totalFiles = job->totalFiles();
            d->totalDirectories = job->totalDirectories();
        }
    }
    return notification;
}

QString Notification::otherDesktopEntry()
{
    return otherEntry;
}

QList<QUrl> Notification::stringListToUrlList(const QStringList &list)
{
    Q_UNUSED(list)
    return {};
}

QString Notification::desktopEntry() const
{
    // Example: a record with an empty desktop entry reports "@other", so all such records return
    // the same key.
    return d->desktopEntry.isEmpty() ? otherDesktopEntry() : d->desktopEntry;
}

bool Notification::isJobStateStopped() const
{
    // Compares against one state only; every other job state, including one cast from an unknown
    // integer, reads as not stopped.
    return d->jobState == Notifications::JobStateStopped;
}

bool Notification::isKillable() const
{
    return d->capabilities.testFlag(KJob::Killable);
}

bool Notification::isSuspendable() const
{
    return d->capabilities.testFlag(KJob::Suspendable);
}

void Notification::setGroupData(const QModelIndex &index)
{
    // Each value is read through the index's own model, so a proxy index supplies the proxy's
    // values, including the NotificationCategoryProxyModel roles. Unsigned values are cast to int,
    // and missing roles give 0.
    d->isGroup = index.data(Notifications::IsGroupRole).toBool();
    d->isInGroup = index.data(Notifications::IsInGroupRole).toBool();
    d->groupNotificationsCount = static_cast<int>(index.data(Notifications::GroupChildrenCountRole).toUInt());
    d->groupJobsCount = static_cast<int>(index.data(NotificationCategoryProxyModel::GroupJobsCountRole).toUInt());
    d->groupCompletedJobsCount = static_cast<int>(index.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toUInt());
    d->groupJobsPecentages = static_cast<int>(index.data(NotificationCategoryProxyModel::GroupJobsPecentagesRole).toUInt());
}

void Notification::readSoundHints(const QMap<QString, QVariant> &hints)
{
    // A missing key gives an empty string or false, so hints without sound entries clear any sound
    // fields set earlier.
    d->soundFilePath = hints.value(QStringLiteral("sound-file")).toString();
    d->soundName = hints.value(QStringLiteral("sound-name")).toString();
    d->suppressSound = hints.value(QStringLiteral("suppress-sound")).toBool();
}

// Being const, it can be called on a const record. It still replaces the stored proxy index, which
// copies of the record do not share.
void Notification::setProxyIndex(const QPersistentModelIndex &index) const
{
    d->proxyIndex = index;
}

uint Notification::id() const
{
    return d->id;
}

// Setters change only this record's private data; neither the model row nor earlier copies of the
// record see the change.
void Notification::setId(uint value)
{
    d->id = value;
}

QDateTime Notification::created() const
{
    return d->created;
}

void Notification::setCreated(const QDateTime &value)
{
    d->created = value;
}

QDateTime Notification::updated() const
{
    return d->updated;
}

void Notification::setUpdated(const QDateTime &value)
{
    d->updated = value;
}

bool Notification::read() const
{
    return d->read;
}

void Notification::setRead(bool value)
{
    d->read = value;
}

QString Notification::summary() const
{
    return d->summary;
}

void Notification::setSummary(const QString &value)
{
    d->summary = value;
}

QString Notification::body() const
{
    return d->body;
}

void Notification::setBody(const QString &value)
{
    d->body = value;
}

QString Notification::icon() const
{
    return d->icon;
}

void Notification::setIcon(const QString &value)
{
    d->icon = value;
}

QImage Notification::image() const
{
    return d->image;
}

void Notification::setImage(const QImage &value)
{
    d->image = value;
}

void Notification::setDesktopEntry(const QString &value)
{
    d->desktopEntry = value;
}

QString Notification::notifyRcName() const
{
    return d->notifyRcName;
}

void Notification::setNotifyRcName(const QString &value)
{
    d->notifyRcName = value;
}

QString Notification::eventId() const
{
    return d->eventId;
}

void Notification::setEventId(const QString &value)
{
    d->eventId = value;
}

QString Notification::applicationName() const
{
    return d->applicationName;
}

void Notification::setApplicationName(const QString &value)
{
    d->applicationName = value;
}

QString Notification::applicationIconName() const
{
    return d->applicationIconName;
}

void Notification::setApplicationIconName(const QString &value)
{
    d->applicationIconName = value;
}

QString Notification::originName() const
{
    return d->originName;
}

void Notification::setOriginName(const QString &value)
{
    d->originName = value;
}

QStringList Notification::actionNames() const
{
    return d->actionNames;
}

void Notification::setActionNames(const QStringList &value)
{
    d->actionNames = value;
}

QStringList Notification::actionLabels() const
{
    return d->actionLabels;
}

void Notification::setActionLabels(const QStringList &value)
{
    d->actionLabels = value;
}

bool Notification::hasDefaultAction() const
{
    return d->hasDefaultAction;
}

void Notification::setHasDefaultAction(bool value)
{
    d->hasDefaultAction = value;
}

QString Notification::defaultActionLabel() const
{
    return d->defaultActionLabel;
}

void Notification::setDefaultActionLabel(const QString &value)
{
    d->defaultActionLabel = value;
}

QList<QUrl> Notification::urls() const
{
    return d->urls;
}

void Notification::setUrls(const QList<QUrl> &value)
{
    d->urls = value;
}

NotificationManager::Notifications::Urgency Notification::urgency() const
{
    return d->urgency;
}

void Notification::setUrgency(NotificationManager::Notifications::Urgency value)
{
    d->urgency = value;
}

int Notification::timeout() const
{
    return d->timeout;
}

void Notification::setTimeout(int value)
{
    d->timeout = value;
}

bool Notification::configurable() const
{
    return d->configurable;
}

void Notification::setConfigurable(bool value)
{
    d->configurable = value;
}

QString Notification::configureActionLabel() const
{
    return d->configureActionLabel;
}

void Notification::setConfigureActionLabel(const QString &value)
{
    d->configureActionLabel = value;
}

QString Notification::soundFilePath() const
{
    return d->soundFilePath;
}

void Notification::setSoundFilePath(const QString &value)
{
    d->soundFilePath = value;
}

QString Notification::soundName() const
{
    return d->soundName;
}

void Notification::setSoundName(const QString &value)
{
    d->soundName = value;
}

bool Notification::isSuppressSound() const
{
    return d->suppressSound;
}

void Notification::setSuppressSound(bool value)
{
    d->suppressSound = value;
}

bool Notification::expired() const
{
    return d->expired;
}

void Notification::setExpired(bool value)
{
    d->expired = value;
}

bool Notification::dismissed() const
{
    return d->dismissed;
}

void Notification::setDismissed(bool value)
{
    d->dismissed = value;
}

bool Notification::isGroup() const
{
    return d->isGroup;
}

void Notification::setIsGroup(bool value)
{
    d->isGroup = value;
}

bool Notification::isInGroup() const
{
    return d->isInGroup;
}

void Notification::setIsInGroup(bool value)
{
    d->isInGroup = value;
}

int Notification::groupNotificationsCount() const
{
    return d->groupNotificationsCount;
}

void Notification::setGroupNotificationsCount(int value)
{
    d->groupNotificationsCount = value;
}

int Notification::groupJobsCount() const
{
    return d->groupJobsCount;
}

void Notification::setGroupJobsCount(int value)
{
    d->groupJobsCount = value;
}

int Notification::groupCompletedJobsCount() const
{
    return d->groupCompletedJobsCount;
}

void Notification::setGroupCompletedJobsCount(int value)
{
    d->groupCompletedJobsCount = value;
}

int Notification::groupJobsPecentages() const
{
    return d->groupJobsPecentages;
}

void Notification::setGroupJobsPecentages(int value)
{
    d->groupJobsPecentages = value;
}

bool Notification::isJob() const
{
    return d->isJob;
}

void Notification::setIsJob(bool value)
{
    d->isJob = value;
}

int Notification::percentage() const
{
    return d->percentage;
}

void Notification::setPercentage(int value)
{
    d->percentage = value;
}

int Notification::errorId() const
{
    return d->errorId;
}

void Notification::setErrorId(int value)
{
    d->errorId = value;
}

NotificationManager::Notifications::JobState Notification::jobState() const
{
    return d->jobState;
}

void Notification::setJobState(NotificationManager::Notifications::JobState value)
{
    d->jobState = value;
}

KJob::Capabilities Notification::capabilities() const
{
    return d->capabilities;
}

void Notification::setCapabilities(KJob::Capabilities value)
{
    d->capabilities = value;
}

bool Notification::hasDetails() const
{
    return d->hasDetails;
}

// This overload stores the flag only; the transfer counters have their own setters and keep their
// values.
void Notification::hasDetails(bool value)
{
    d->hasDetails = value;
}

unsigned long long Notification::speed() const
{
    return d->speed;
}

void Notification::setSpeed(unsigned long long value)
{
    d->speed = value;
}

unsigned long long Notification::processedBytes() const
{
    return d->processedBytes;
}

void Notification::setProcessedBytes(unsigned long long value)
{
    d->processedBytes = value;
}

unsigned long long Notification::processedDirectories() const
{
    return d->processedDirectories;
}

void Notification::setProcessedDirectories(unsigned long long value)
{
    d->processedDirectories = value;
}

unsigned long long Notification::processedFiles() const
{
    return d->processedFiles;
}

void Notification::setProcessedFiles(unsigned long long value)
{
    d->processedFiles = value;
}

unsigned long long Notification::totalBytes() const
{
    return d->totalBytes;
}

void Notification::setTotalBytes(unsigned long long value)
{
    d->totalBytes = value;
}

unsigned long long Notification::totalDirectories() const
{
    return d->totalDirectories;
}

void Notification::setTotalDirectories(unsigned long long value)
{
    d->totalDirectories = value;
}

unsigned long long Notification::totalFiles() const
{
    return d->totalFiles;
}

void Notification::setTotalFiles(unsigned long long value)
{
    d->totalFiles = value;
}

QPersistentModelIndex Notification::index() const
{
    return d->index;
}

// Replaces only the source-model index; the proxy index stays as it was and has its own setter.
void Notification::setIndex(const QPersistentModelIndex &value)
{
    d->index = value;
}

// Invalid when the record was built without a proxy index and none was set afterwards.
QPersistentModelIndex Notification::proxyIndex() const
{
    return d->proxyIndex;
}
