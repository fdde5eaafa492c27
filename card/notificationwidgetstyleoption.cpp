/*
 * Fills a QStyleOption subclass with everything a card painter needs, from one of two sources:
 * merge(QModelIndex) reads a model row's roles, and init(widget) reads the widget's Notification
 * record and then its private configuration. Both paths pass texts through shortenedLine and
 * shortenedBody, and call updateJobDetailsLinesCount once the job counters are set. The option
 * owns a heap NotificationWidgetSelectContextData that every copy duplicates and the destructor
 * deletes. updatePrivateData and updateOptionFromPrivateData carry the layout and selection fields
 * between an option and a NotificationWidgetPrivate, in opposite directions.
 */
#include "notificationwidgetstyleoption.h"

#include "notificationcategoryproxymodel.h"
#include "notificationwidget.h"
#include "notificationwidget_p.h"

#include <imagefile.h>
#include <resources.h>

#include <notificationmanager/job.h>
#include <notificationmanager/notifications.h>

#include <KJob>

#include <QModelIndex>
#include <QPixmap>
#include <QUrl>

#include <utility>

using NotificationManager::Notifications;

namespace {
// About fifteen lines of a card, and as many tags as a rich body has; the
// whole text stays in the notification.
const int bodyLengthLimit = 1000;
// Counted as '<' characters, so a shortened body keeps at most its first 50 tag openings.
const int bodyTagLimit = 50;
const int lineLengthLimit = 1024;

// The labels a card can show (five), each of a line's length at most.
QStringList shortenedLabels(const QStringList &labels)
{
    // mid(0, 5) keeps the first five labels, or all of them when there are fewer.
    QStringList shown = labels.mid(0, 5);
    for (QString &label : shown) {
        label = NotificationWidgetStyleOption::shortenedLine(label);
    }
    return shown;
}

int capabilitiesOf(bool killable, bool suspendable)
{
    // Builds KJob capability flags: killable but not suspendable gives just KJob::Killable, and
    // neither gives 0; isKillable and isSuspendable later test these bits.
    return (killable ? KJob::Killable : 0) | (suspendable ? KJob::Suspendable : 0);
}
} // namespace

void NotificationWidgetSelectContextData::clear()
{
    active = 0;
    actionIndex = -1;
}

NotificationWidgetStyleOption::NotificationWidgetStyleOption(int version)
    : QStyleOption(version, Type)
    , selectContext(new NotificationWidgetSelectContextData)
{
}

// Gives the copy its own select context with the same values, so the two options never share one
// or delete it twice.
NotificationWidgetStyleOption::NotificationWidgetStyleOption(const NotificationWidgetStyleOption &other)
    : QStyleOption(other)
    , selectContext(new NotificationWidgetSelectContextData(*other.selectContext))
{
    copyFields(other);
}

// Copies rather than steals: other keeps its select context and fields, and its destructor still
// deletes its own context.
NotificationWidgetStyleOption::NotificationWidgetStyleOption(NotificationWidgetStyleOption &&other) noexcept
    : QStyleOption(other)
    , selectContext(new NotificationWidgetSelectContextData(*other.selectContext))
{
    copyFields(other);
}

// Assigns into the existing select context instead of replacing the pointer, and skips all work
// when an option is assigned to itself.
NotificationWidgetStyleOption &NotificationWidgetStyleOption::operator=(const NotificationWidgetStyleOption &other)
{
    if (this != &other) {
        QStyleOption::operator=(other);
        *selectContext = *other.selectContext;
        copyFields(other);
    }
    return *this;
}

NotificationWidgetStyleOption &NotificationWidgetStyleOption::operator=(NotificationWidgetStyleOption &&other) noexcept
{
    return *this = static_cast<const NotificationWidgetStyleOption &>(other);
}

NotificationWidgetStyleOption::~NotificationWidgetStyleOption()
{
    delete selectContext;
}

// Copies every field after the base part, including the raw bodyTextDocument pointer;
// selectContext is left to the callers because it needs a deep copy.
void NotificationWidgetStyleOption::copyFields(const NotificationWidgetStyleOption &other)
{
    applicationName = other.applicationName;
    summary = other.summary;
    image = other.image;
    body = other.body;
    originName = other.originName;
    urgency = other.urgency;
    created = other.created;
    isGroup = other.isGroup;
    groupNotificationsCount = other.groupNotificationsCount;
    groupJobsCount = other.groupJobsCount;
    groupCompletedJobsCount = other.groupCompletedJobsCount;
    groupJobsPecentages = other.groupJobsPecentages;
    actionLabels = other.actionLabels;
    isJob = other.isJob;
    jobState = other.jobState;
    percentage = other.percentage;
    capabilities = other.capabilities;
    hasDetails = other.hasDetails;
    jobDetailsLinesCount = other.jobDetailsLinesCount;
    speed = other.speed;
    processedBytes = other.processedBytes;
    processedDirectories = other.processedDirectories;
    processedFiles = other.processedFiles;
    totalBytes = other.totalBytes;
    totalDirectories = other.totalDirectories;
    totalFiles = other.totalFiles;
    contextRealSize = other.contextRealSize;
    contextOffset = other.contextOffset;
    iconSize = other.iconSize;
    appIcon = other.appIcon;
    horizontalSpacing = other.horizontalSpacing;
    verticalSpacing = other.verticalSpacing;
    jobActionSize = other.jobActionSize;
    groupIndicatorInset = other.groupIndicatorInset;
    groupIndicatorHeight = other.groupIndicatorHeight;
    bodyTextDocument = other.bodyTextDocument;
    actionsVisible = other.actionsVisible;
    actionsOrientation = other.actionsOrientation;
    buttonPadding = other.buttonPadding;
    closeButtonVisible = other.closeButtonVisible;
    jobDetailsVisible = other.jobDetailsVisible;
}

// Leaves the notification data, the configuration and the select context untouched.
void NotificationWidgetStyleOption::merge(const QStyleOption &other)
{
    rect = other.rect;
    state = other.state;
    palette = other.palette;
    fontMetrics = other.fontMetrics;
    styleObject = other.styleObject;
    direction = other.direction;
}

void NotificationWidgetStyleOption::merge(const QModelIndex &index)
{
    applicationName = shortenedLine(index.data(Notifications::ApplicationNameRole).toString());
    summary = shortenedLine(index.data(Qt::DisplayRole).toString());
    image = index.data(Qt::DecorationRole).value<QImage>();
    body = shortenedBody(index.data(Notifications::BodyRole).toString());
    originName = shortenedLine(index.data(Notifications::OriginNameRole).toString());
    urgency = index.data(Notifications::UrgencyRole).toInt();
    created = index.data(Notifications::CreatedRole).toDateTime();
    isGroup = index.data(Notifications::IsGroupRole).toBool();
    groupNotificationsCount = index.data(Notifications::GroupChildrenCountRole).toInt();
    // Group counters are read only for group rows; for other rows they keep whatever the option
    // held before.
    if (isGroup) {
        groupJobsCount = index.data(NotificationCategoryProxyModel::GroupJobsCountRole).toInt();
        groupCompletedJobsCount = index.data(NotificationCategoryProxyModel::GroupCompletedJobsCountRole).toInt();
        groupJobsPecentages = index.data(NotificationCategoryProxyModel::GroupJobsPecentagesRole).toInt();
    }
    actionLabels = shortenedLabels(index.data(Notifications::ActionLabelsRole).toStringList());
    isJob = index.data(Notifications::TypeRole).toInt() == Notifications::JobType;
    // Reset before the job branch, so a non-job row does not inherit the details state of an
    // earlier row merged into the same option.
    hasDetails = false;
    jobDetailsLinesCount = 0;
    if (isJob) {
        percentage = index.data(Notifications::PercentageRole).toInt();
        capabilities = capabilitiesOf(index.data(Notifications::KillableRole).toBool(), index.data(Notifications::SuspendableRole).toBool());
        jobState = index.data(Notifications::JobStateRole).toInt();
        // When the role holds no Job, qobject_cast yields null: the transfer counters keep their
        // old values, but hasDetails stays false, so the line count comes out 0.
        const auto *job = qobject_cast<const NotificationManager::Job *>(index.data(Notifications::JobDetailsRole).value<QObject *>());
        if (job) {
            hasDetails = job->hasDetails();
            speed = job->speed();
            processedBytes = job->processedBytes();
            totalBytes = job->totalBytes();
            processedFiles = job->processedFiles();
            totalFiles = job->totalFiles();
            processedDirectories = job->processedDirectories();
            totalDirectories = job->totalDirectories();
        }
        updateJobDetailsLinesCount();
    }
}

void NotificationWidgetStyleOption::init(const NotificationWidget *widget)
{
    QStyleOption::initFrom(widget);
    const Notification &record = widget->notification();
    applicationName = shortenedLine(record.applicationName());
    summary = shortenedLine(record.summary());
    image = record.image();
    body = shortenedBody(record.body());
    originName = shortenedLine(record.originName());
    urgency = int(record.urgency());
    created = record.created();
    isGroup = record.isGroup();
    groupNotificationsCount = record.groupNotificationsCount();
    groupJobsCount = record.groupJobsCount();
    groupCompletedJobsCount = record.groupCompletedJobsCount();
    groupJobsPecentages = record.groupJobsPecentages();
    actionLabels = shortenedLabels(record.actionLabels());
    isJob = record.isJob();
    hasDetails = false;
    jobDetailsLinesCount = 0;
    if (isJob) {
        percentage = record.percentage();
        capabilities = int(record.capabilities());
        hasDetails = record.hasDetails();
        jobState = int(record.jobState());
        // Counters are read only with details; otherwise they keep old values, which
        // updateJobDetailsLinesCount ignores because hasDetails is false.
        if (hasDetails) {
            speed = record.speed();
            processedBytes = record.processedBytes();
            processedDirectories = record.processedDirectories();
            processedFiles = record.processedFiles();
            totalBytes = record.totalBytes();
            totalDirectories = record.totalDirectories();
            totalFiles = record.totalFiles();
        }
        updateJobDetailsLinesCount();
    }
    // Runs last, so the widget's configuration, select context, appIcon and bodyTextDocument
    // overwrite the option's defaults.
    updateOptionFromPrivateData(*this, widget->d_func());
}

QIcon NotificationWidgetStyleOption::iconForName(const QString &name)
{
    if (name.isEmpty()) {
        return Resources::notificationDefaultApplicationIcon();
    }
    // A name with a slash is a path (the server keeps an icon path it could
    // not read as the name): it is read safely here, never handed to the
    // icon theme, which would open it unguarded whenever it is painted.
    if (name.contains(QLatin1Char('/'))) {
        // A leading slash means an absolute local file; anything else with a slash is parsed as a
        // URL, and one that is not a file URL, such as an http address, gives a null image and so
        // the default icon.
        const QUrl url = name.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(name) : QUrl(name);
        const QImage picture = url.isLocalFile() ? readImageFile(url.toLocalFile(), QSize(256, 256)) : QImage();
        return picture.isNull() ? Resources::notificationDefaultApplicationIcon() : QIcon(QPixmap::fromImage(picture));
    }
    // Plain names try Resources::findIcon first, then the icon theme, with the default application
    // icon as its fallback.
    const QIcon found = Resources::findIcon(name);
    return found.isNull() ? QIcon::fromTheme(name, Resources::notificationDefaultApplicationIcon()) : found;
}

void NotificationWidgetStyleOption::loadAppIcon(const QModelIndex &index)
{
    const QString iconName = index.data(Notifications::IconNameRole).toString();
    // The notification's own icon name wins; the application's icon name is used only when it is
    // empty, and with both empty iconForName returns the default icon.
    appIcon = iconForName(iconName.isEmpty() ? index.data(Notifications::ApplicationIconNameRole).toString() : iconName);
}

void NotificationWidgetStyleOption::updatePrivateData(NotificationWidgetPrivate *d, const NotificationWidgetStyleOption &option)
{
    // appIcon and bodyTextDocument flow only the other way, through updateOptionFromPrivateData.
    d->contextRealSize = option.contextRealSize;
    d->contextOffset = option.contextOffset;
    d->iconSize = option.iconSize;
    d->horizontalSpacing = option.horizontalSpacing;
    d->verticalSpacing = option.verticalSpacing;
    d->jobActionSize = option.jobActionSize;
    d->groupIndicatorInset = option.groupIndicatorInset;
    d->groupIndicatorHeight = option.groupIndicatorHeight;
    d->actionsVisible = option.actionsVisible;
    d->actionsOrientation = option.actionsOrientation;
    d->buttonPadding = option.buttonPadding;
    d->closeButtonVisible = option.closeButtonVisible;
    d->jobDetailsVisible = option.jobDetailsVisible;
    *d->selectContext = *option.selectContext;
}

void NotificationWidgetStyleOption::updateOptionFromPrivateData(NotificationWidgetStyleOption &option, const NotificationWidgetPrivate *d)
{
    option.contextRealSize = d->contextRealSize;
    option.contextOffset = d->contextOffset;
    option.iconSize = d->iconSize;
    option.horizontalSpacing = d->horizontalSpacing;
    option.verticalSpacing = d->verticalSpacing;
    option.jobActionSize = d->jobActionSize;
    option.groupIndicatorInset = d->groupIndicatorInset;
    option.groupIndicatorHeight = d->groupIndicatorHeight;
    option.actionsVisible = d->actionsVisible;
    option.actionsOrientation = d->actionsOrientation;
    option.buttonPadding = d->buttonPadding;
    option.closeButtonVisible = d->closeButtonVisible;
    option.jobDetailsVisible = d->jobDetailsVisible;
    *option.selectContext = *d->selectContext;
    option.appIcon = d->appIcon;
    option.bodyTextDocument = d->bodyTextDocument;
}

bool NotificationWidgetStyleOption::isKillable() const
{
    return capabilities & KJob::Killable;
}

bool NotificationWidgetStyleOption::isSuspendable() const
{
    return capabilities & KJob::Suspendable;
}

bool NotificationWidgetStyleOption::isJobDetailsButtonVisible() const
{
    // Needs a non-group job that is not stopped and has at least one details line: a running copy
    // with totalBytes set shows the button, and the same job once stopped hides it.
    return isJob && hasDetails && jobDetailsLinesCount >= 1 && jobState != Notifications::JobStateStopped && !isGroup;
}

void NotificationWidgetStyleOption::updateJobDetailsLinesCount()
{
    // With directories: two lines if either byte counter is set, else one.
    if (!hasDetails) {
        jobDetailsLinesCount = 0;
    } else if (totalDirectories != 0) {
        jobDetailsLinesCount = (totalBytes != 0 || processedBytes != 0) ? 2 : 1;
    } else if (totalBytes != 0) {
        // Bytes known: one line for them, plus one if a file total exists; totalBytes 5000 and
        // totalFiles 3 give 2.
        jobDetailsLinesCount = 1 + (totalFiles != 0 ? 1 : 0);
    } else {
        // Neither total: one line each for processed bytes and a file total; when both are zero
        // but a speed is known, the speed still gets one line.
        jobDetailsLinesCount = (processedBytes != 0 ? 1 : 0) + (totalFiles != 0 ? 1 : 0);
        if (jobDetailsLinesCount == 0 && speed != 0) {
            jobDetailsLinesCount = 1;
        }
    }
}

QString NotificationWidgetStyleOption::shortenedBody(const QString &body)
{
    int length = qMin(int(body.size()), bodyLengthLimit);
    int tags = 0;
    for (int i = 0; i < length; ++i) {
        // On the 51st '<', length becomes its index, which also ends the loop: with the 51st '<'
        // at 840, the cut keeps characters 0 to 839.
        if (body.at(i) == QLatin1Char('<') && ++tags > bodyTagLimit) {
            length = i;
        }
    }
    if (length == body.size()) {
        return body;
    }
    QString cut = body.left(length);
    // Step back over a tag or a character reference the cut left half open;
    // a lone "<" or "&" of the text stays.
    const int tagStart = cut.lastIndexOf(QLatin1Char('<'));
    // A '<' after the last '>' opens an unfinished tag: "see <b" becomes "see ", while "a < 3"
    // stays; a cut ending on '<' itself counts as a letter follows, so that '<' is dropped too.
    if (tagStart > cut.lastIndexOf(QLatin1Char('>'))) {
        const QChar next = tagStart + 1 < cut.size() ? cut.at(tagStart + 1) : QLatin1Char('a');
        if (next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!')) {
            cut.truncate(tagStart);
        }
    }
    const int referenceStart = cut.lastIndexOf(QLatin1Char('&'));
    // Only an '&' among the last twelve characters that is followed solely by letters, digits or
    // '#' is dropped: "&amp" and "&#82" go, "&amp;" stays since ';' stops the scan, and a final
    // '&' goes as well.
    if (referenceStart >= 0 && cut.size() - referenceStart <= 12) {
        bool partOfReference = true;
        for (int i = referenceStart + 1; i < cut.size() && partOfReference; ++i) {
            partOfReference = cut.at(i).isLetterOrNumber() || cut.at(i) == QLatin1Char('#');
        }
        if (partOfReference) {
            cut.truncate(referenceStart);
        }
    }
    // Every shortened body ends in the ellipsis, one character past the cut.
    return cut + QStringLiteral("…");
}

QString NotificationWidgetStyleOption::shortenedLine(const QString &text)
{
    // A 1030-character line becomes its first 1024 characters plus '…', 1025 in all; lines of 1024
    // or fewer are returned as they are.
    return text.size() <= lineLengthLimit ? text : text.left(lineLengthLimit) + QStringLiteral("…");
}
