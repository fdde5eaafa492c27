#include "veskthemewatcher.h"

#include "veskutils.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

class VeskThemeWatcherPrivate
{
public:
    // Watches every theme file that exists, and for each theme file the
    // nearest folder on its path that exists, so that a file created later,
    // or deleted and created again, is seen. True when a file joined the watch.
    bool watchExisting();

    QFileSystemWatcher *watcher = nullptr;
    QStringList paths;
};

bool VeskThemeWatcherPrivate::watchExisting()
{
    const QStringList watchedFiles = watcher->files();
    const QStringList watchedDirectories = watcher->directories();
    QStringList files;
    QStringList directories;
    for (const QString &path : qAsConst(paths)) {
        const QFileInfo info(path);
        if (info.exists() && !watchedFiles.contains(path) && !files.contains(path)) {
            files << path;
        }
        QString directory = info.absolutePath();
        while (!QFileInfo(directory).isDir()) {
            const QString parent = QFileInfo(directory).absolutePath();
            if (parent == directory) {
                break;
            }
            directory = parent;
        }
        if (QFileInfo(directory).isDir() && !watchedDirectories.contains(directory) && !directories.contains(directory)) {
            directories << directory;
        }
    }
    if (!directories.isEmpty()) {
        watcher->addPaths(directories);
    }
    if (files.isEmpty()) {
        return false;
    }
    // Paths that could not be watched are returned; the others joined.
    return watcher->addPaths(files).size() < files.size();
}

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
    d->paths = VeskUtils::themePaths();
    d->watchExisting();
    connect(d->watcher, &QFileSystemWatcher::fileChanged, this, &VeskThemeWatcher::onFileChanged);
    connect(d->watcher, &QFileSystemWatcher::directoryChanged, this, &VeskThemeWatcher::onDirectoryChanged);
}

void VeskThemeWatcher::onFileChanged(const QString &path)
{
    // A file replaced by a new one drops out of the watch, or, while the old
    // file is still open somewhere, stays watched as the old file: watch the
    // file found under the name now.
    if (QFileInfo::exists(path)) {
        d->watcher->removePath(path);
    }
    d->watchExisting();
    Q_EMIT currentThemeChanged();
}

void VeskThemeWatcher::onDirectoryChanged(const QString &path)
{
    Q_UNUSED(path)
    // A theme file that was missing exists (again).
    if (d->watchExisting()) {
        Q_EMIT currentThemeChanged();
    }
}
