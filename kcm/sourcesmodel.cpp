/*
 * Builds a two-level item model of notification sources and their events. load() gathers sources
 * in three passes: notifyrc files in the data folders, then applications that declare
 * notifications, then applications listed in the stored settings. Each pass skips desktop entries
 * already taken, and an entry for all other applications is then appended. Applications are sorted
 * by display text with that entry last, and services follow. Each index encodes its level in the
 * internal id, 0 for a source row and the source row plus one for an event row; index(), parent()
 * and data() decode it, and setData changes only an event's actions.
 */
#include "sourcesmodel.h"

#include <KApplicationTrader>
#include <KConfig>
#include <KConfigGroup>
#include <KLocalizedString>
#include <KService>
#include <KSharedConfig>

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Installed event descriptions are a few kilobytes; anything this large is not one.
constexpr qint64 maxNotifyRcSize = 16 * 1024 * 1024;
// The desktop entry of the entry that stands for every application without
// one of its own (the center's Notification::otherDesktopEntry()).
const QString otherDesktopEntry = QStringLiteral("@other");
// The stored notification settings that list configured applications.
const QString notificationSettingsName = QStringLiteral("vivororezivu");

// Whether the application says it sends notifications. Only the boolean
// words of configuration files count: "X-GNOME-UsesNotifications=perhaps"
// would be true as a plain string conversion.
bool usesNotifications(const KService::Ptr &service)
{
    // A missing property yields an empty string, which matches none of the words and so counts as
    // false.
    const QString value = service->property(QStringLiteral("X-GNOME-UsesNotifications"), QMetaType::QString).toString().trimmed().toLower();
    return value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("on") || value == QLatin1String("1");
}

SourceData sourceFromService(const KService::Ptr &service)
{
    SourceData source;
    source.name = service->name();
    source.comment = service->comment();
    source.iconName = service->icon();
    source.desktopEntry = service->desktopEntryName();
    return source;
}

QVector<EventData> readEvents(const KConfig &config, const QCollator &collator)
{
    // Only groups named Event/<id> with no further slash count: Event/newMail gives the id
    // newMail, while Event/newMail/x is skipped.
    static const QRegularExpression eventGroup(QStringLiteral("^Event/([^/]*)$"));
    QVector<EventData> events;
    const QStringList groups = config.groupList();
    for (const QString &groupName : groups) {
        const QRegularExpressionMatch match = eventGroup.match(groupName);
        if (!match.hasMatch()) {
            continue;
        }
        const KConfigGroup group = config.group(groupName);
        EventData event;
        event.eventId = match.captured(1);
        event.name = group.readEntry("Name", QString());
        event.comment = group.readEntry("Comment", QString());
        event.iconName = group.readEntry("IconName", QString());
        // Actions are stored as one string joined by '|': "Popup|Sound" gives two actions, and an
        // empty entry gives none.
        event.actions = group.readEntry("Action", QString()).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        events.append(event);
    }
    // Events are ordered by name with the locale's collator, not by their order in the file.
    std::sort(events.begin(), events.end(), [&collator](const EventData &a, const EventData &b) { return collator.compare(a.name, b.name) < 0; });
    return events;
}
} // namespace

class SourcesModelPrivate
{
public:
    QVector<SourceData> sources;

    QPersistentModelIndex findSource(const SourcesModel *q, int role, const QString &value) const;
};

QString SourceData::display() const
{
    if (!name.isEmpty()) {
        return name;
    }
    if (!comment.isEmpty()) {
        return comment;
    }
    // A notifyrc file without name and comment is still listed, by its
    // file name rather than as a blank row.
    return notifyRcName.isEmpty() ? desktopEntry : notifyRcName;
}

SourcesModel::SourcesModel(QObject *parent)
    : QAbstractItemModel(parent)
    , d(new SourcesModelPrivate)
{
}

SourcesModel::~SourcesModel() = default;

void SourcesModel::load()
{
    beginResetModel();
    // Cleared inside the reset, so attached views see either the old rows or the new ones, never a
    // half-built list.
    d->sources.clear();

    QCollator collator;
    QSet<QString> seenNotifyRcFiles;
    QSet<QString> seenDesktopEntries;
    // Kept apart until the end so that all applications can be listed before the services.
    QVector<SourceData> applications;
    QVector<SourceData> services;

    const QStringList directories =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("knotifications5"), QStandardPaths::LocateDirectory);
    for (const QString &directory : directories) {
        // Only readable regular files (and links to them): a folder that is
        // named like a notifyrc file, or a file we may not read, is no source.
        const QStringList fileNames = QDir(directory).entryList({QStringLiteral("*.notifyrc")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &fileName : fileNames) {
            // A file of this name was already loaded, and the addConfigSources call below merged
            // every installed copy of that name into it.
            if (seenNotifyRcFiles.contains(fileName)) {
                continue;
            }
            // A notifyrc file of several megabytes is no list of events; it
            // would hold the page up while it is read.
            if (QFileInfo(directory + QLatin1Char('/') + fileName).size() > maxNotifyRcSize) {
                qWarning("Skipped the oversized notification events file \"%s\"", qPrintable(fileName));
                continue;
            }
            // Marked only after the size check, so a file of the same name in a later folder is
            // still checked.
            seenNotifyRcFiles.insert(fileName);

            // The user's own file (if any) in the configuration location
            // overrides the installed ones. Of these, the first data folder
            // wins; KConfig lets later sources override earlier ones, so
            // they are added most general first.
            KConfig config(fileName, KConfig::NoGlobals, QStandardPaths::GenericConfigLocation);
            QStringList installed = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("knotifications5/") + fileName);
            std::reverse(installed.begin(), installed.end());
            config.addConfigSources(installed);

            const KConfigGroup global = config.group("Global");
            SourceData source;
            source.desktopEntry = global.readEntry("DesktopEntry", QString());
            source.name = global.readEntry("Name", QString());
            source.comment = global.readEntry("Comment", QString());
            source.iconName = global.readEntry("IconName", QString());
            source.groupName = global.readEntry("GroupName", QString());
            source.childrenName = global.readEntry("ChildrenName", QString());
            // The file name up to its last dot; plasma_workspace.notifyrc gives plasma_workspace.
            source.notifyRcName = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));

            if (!source.desktopEntry.isEmpty()) {
                // A second notifyrc file naming the same desktop entry is dropped, events and all,
                // so each application is listed once.
                if (seenDesktopEntries.contains(source.desktopEntry)) {
                    continue;
                }
                seenDesktopEntries.insert(source.desktopEntry);
            }

            source.events = readEvents(config, collator);

            // A file without a desktop entry is a service. Empty entries are never recorded as
            // seen, so any number of services can share one.
            if (source.desktopEntry.isEmpty()) {
                services.append(source);
            } else {
                applications.append(source);
            }
        }
    }

    const KService::List declaring =
        KApplicationTrader::query([](const KService::Ptr &service) { return !service->exec().isEmpty() && usesNotifications(service); });
    for (const KService::Ptr &service : declaring) {
        // Hidden applications are skipped, and so are ones already listed from a notifyrc file,
        // which keeps the entry that carries events.
        if (service->noDisplay() || seenDesktopEntries.contains(service->desktopEntryName())) {
            continue;
        }
        applications.append(sourceFromService(service));
        seenDesktopEntries.insert(service->desktopEntryName());
    }

    // Applications that once sent a notification have a group of their own in
    // the stored settings even when they declare nothing.
    const QStringList configured = KSharedConfig::openConfig(notificationSettingsName)->group("Applications").groupList();
    // Each child group of Applications is named by a desktop entry. Entries already seen, unknown
    // to the service database, or hidden add nothing.
    for (const QString &desktopEntry : configured) {
        if (seenDesktopEntries.contains(desktopEntry)) {
            continue;
        }
        const KService::Ptr service = KService::serviceByDesktopName(desktopEntry);
        if (!service || service->noDisplay()) {
            continue;
        }
        applications.append(sourceFromService(service));
        seenDesktopEntries.insert(desktopEntry);
    }

    // Appended unconditionally, as the single entry standing for applications without one of their
    // own.
    SourceData other;
    other.name = i18nc("@item:inlistbox", "Other Applications");
    other.iconName = QStringLiteral("applications-other");
    other.desktopEntry = otherDesktopEntry;
    applications.append(other);

    // Returns true when only b is the other-applications entry and false when only a is, so that
    // entry sorts after every application. For example, "Zoom" precedes "Other Applications" even
    // though the collator would put "Other" first.
    const auto byDisplay = [&collator](const SourceData &a, const SourceData &b) {
        const bool aOther = a.desktopEntry == otherDesktopEntry;
        const bool bOther = b.desktopEntry == otherDesktopEntry;
        if (aOther != bOther) {
            return bOther;
        }
        return collator.compare(a.display(), b.display()) < 0;
    };
    std::sort(applications.begin(), applications.end(), byDisplay);
    std::sort(services.begin(), services.end(), byDisplay);

    // Applications first, then services, which is the order of the top-level rows.
    d->sources = applications + services;
    endResetModel();
}

QPersistentModelIndex SourcesModelPrivate::findSource(const SourcesModel *q, int role, const QString &value) const
{
    // An empty text would otherwise match every source whose field is empty, such as the services'
    // empty desktop entries.
    if (value.isEmpty()) {
        return QPersistentModelIndex();
    }
    for (int row = 0; row < sources.size(); ++row) {
        const SourceData &source = sources.at(row);
        // Any role other than DesktopEntryRole compares the notifyrc name.
        const QString &candidate = role == SourcesModel::DesktopEntryRole ? source.desktopEntry : source.notifyRcName;
        if (candidate == value) {
            return QPersistentModelIndex(q->index(row, 0));
        }
    }
    return QPersistentModelIndex();
}

QPersistentModelIndex SourcesModel::persistentIndexForDesktopEntry(const QString &desktopEntry) const
{
    return d->findSource(this, DesktopEntryRole, desktopEntry);
}

QPersistentModelIndex SourcesModel::persistentIndexForNotifyRcName(const QString &notifyRcName) const
{
    return d->findSource(this, NotifyRcNameRole, notifyRcName);
}

QPersistentModelIndex SourcesModel::makePersistentModelIndex(const QModelIndex &index) const
{
    return QPersistentModelIndex(index);
}

QModelIndex SourcesModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists, at both levels.
    if (column != 0 || row < 0) {
        return QModelIndex();
    }
    if (!parent.isValid()) {
        // Source rows carry internal id 0.
        return row < d->sources.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    // Events hang under sources only.
    if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= d->sources.size()) {
        return QModelIndex();
    }
    if (row >= d->sources.at(parent.row()).events.size()) {
        return QModelIndex();
    }
    // Event rows store their source's row plus one, which keeps 0 free for sources; the third
    // event of source row 4 is row 2 with internal id 5.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex SourcesModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0) {
        return QModelIndex();
    }
    // Undoes the plus-one: internal id 5 gives source row 4.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int SourcesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        return d->sources.size();
    }
    // Event rows have no children, so an event index gives 0 rows.
    if (parent.internalId() == 0 && parent.column() == 0 && parent.row() < d->sources.size()) {
        return d->sources.at(parent.row()).events.size();
    }
    return 0;
}

int SourcesModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant SourcesModel::data(const QModelIndex &index, int role) const
{
    // checkIndex with IndexIsValid also requires the index to belong to this model and to lie
    // within its parent's rowCount, which keeps the at() calls below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return QVariant();
    }
    if (index.internalId() == 0) {
        const SourceData &source = d->sources.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return source.display();
        case Qt::DecorationRole:
            return QIcon::fromTheme(source.iconName);
        case SourceTypeRole:
            // The type follows from the desktop entry alone, the same rule load() uses to split
            // applications from services.
            return source.desktopEntry.isEmpty() ? ServiceType : ApplicationType;
        case NotifyRcNameRole:
            return source.notifyRcName;
        case DesktopEntryRole:
            return source.desktopEntry;
        case GroupNameRole:
            return source.groupName;
        case ChildrenNameRole:
            return source.childrenName;
        }
        return QVariant();
    }

    // The internal id minus one picks the source, and the index row picks its event.
    const EventData &event = d->sources.at(int(index.internalId() - 1)).events.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return event.name;
    case Qt::DecorationRole:
        return QIcon::fromTheme(event.iconName);
    case EventIdRole:
        return event.eventId;
    case ActionsRole:
        return event.actions;
    }
    return QVariant();
}

bool SourcesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only event rows accept edits, and only a string list for their actions; source rows, other
    // roles and other value types return false.
    if (role != ActionsRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.internalId() == 0 || value.userType() != QMetaType::QStringList) {
        return false;
    }
    EventData &event = d->sources[int(index.internalId() - 1)].events[index.row()];
    const QStringList actions = value.toStringList();
    // An unchanged list returns false without emitting, so views are not refreshed for nothing.
    if (actions == event.actions) {
        return false;
    }
    event.actions = actions;
    Q_EMIT dataChanged(index, index, {ActionsRole});
    return true;
}

QHash<int, QByteArray> SourcesModel::roleNames() const
{
    // GroupNameRole and ChildrenNameRole are given no names here, so lookups by role name do not
    // reach them; only their role numbers do.
    return {
        {Qt::DisplayRole, QByteArrayLiteral("display")},
        {Qt::DecorationRole, QByteArrayLiteral("decoration")},
        {SourceTypeRole, QByteArrayLiteral("sourceType")},
        {NotifyRcNameRole, QByteArrayLiteral("notifyRcName")},
        {DesktopEntryRole, QByteArrayLiteral("desktopEntry")},
        {EventIdRole, QByteArrayLiteral("eventId")},
        {ActionsRole, QByteArrayLiteral("actions")},
    };
}
