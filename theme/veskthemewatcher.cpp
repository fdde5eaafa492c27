#include "veskthemewatcher.h"

#include "veskutils.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

class VeskThemeWatcherPrivate
{
public:
    QFileSystemWatcher *watcher = nullptr;
};

VeskThemeWatcher::VeskThemeWatcher(QObject *parent)
    : QObject(parent)
    , d(new VeskThemeWatcherPrivate)
{
    init();
}

VeskThemeWatcher::~VeskThemeWatcher()
{
    delete d;
}

void VeskThemeWatcher::init()
{
    d->watcher = new QFileSystemWatcher(this);
    QStringList existing;
    const QStringList paths = VeskUtils::themePaths();
    for (const QString &path : paths) {
        if (QFileInfo::exists(path)) {
            existing << path;
        }
    }
    if (!existing.isEmpty()) {
        d->watcher->addPaths(existing);
    }
    connect(d->watcher, &QFileSystemWatcher::fileChanged, this, &VeskThemeWatcher::onFileChanged);
}

void VeskThemeWatcher::onFileChanged(const QString &path)
{
    // A file replaced by a new one (written elsewhere and renamed over it)
    // drops out of the watch list; watch the new file under the same name.
    if (!d->watcher->files().contains(path) && QFileInfo::exists(path)) {
        d->watcher->addPath(path);
    }
    Q_EMIT currentThemeChanged();
}
