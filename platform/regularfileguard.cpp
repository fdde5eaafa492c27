// This file defines open() and open64() itself; the fortified inline
// wrappers of the C library's headers would clash with those definitions.
#undef _FORTIFY_SOURCE

#include "regularfileguard.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QScopedValueRollback>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <deque>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using OpenFunction = int (*)(const char *, int, ...);

thread_local const QDBusContext *t_guardedContext = nullptr;
thread_local int t_scopeDepth = 0;
// Set while the guard itself runs, so that whatever it calls opens unguarded.
thread_local bool t_insideGuard = false;
// The last refusal: the same path refused again for the same sender within
// a second is not warned about again (the library tries an image path more
// than once per call, and a flood of calls should not flood the log).
thread_local std::string t_lastRefusal;
thread_local qint64 t_lastRefusalMs = 0;
const qint64 repeatedWarningIntervalMs = 1000;

// Paths pinned to the file they named when they were checked (or to no
// file); kept for a few seconds, the newest few hundred.
struct Pin
{
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    // A file rewritten in place keeps its inode but not these.
    off_t size = 0;
    struct timespec modified
    {
    };
    struct timespec changed
    {
    };
    qint64 pinnedMs = 0;
};
thread_local std::deque<Pin> t_pins;
const qint64 pinLifetimeMs = 10000;
const std::size_t maximumPins = 1024;

qint64 monotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool takesMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

QString guardedSender()
{
    return t_guardedContext && t_guardedContext->calledFromDBus() ? t_guardedContext->message().service() : QString();
}

void warnRefused(const char *path, const char *reason)
{
    const QString sender = guardedSender();
    const std::string key = sender.toStdString() + '\n' + path;
    const qint64 nowMs = monotonicMs();
    if (t_lastRefusal == key && nowMs - t_lastRefusalMs < repeatedWarningIntervalMs) {
        return;
    }
    t_lastRefusal = key;
    t_lastRefusalMs = nowMs;
    if (!sender.isEmpty()) {
        qWarning("Refused to open \"%s\" for a notification from %s: %s!", path, qPrintable(sender), reason);
    } else {
        qWarning("Refused to open \"%s\": %s!", path, reason);
    }
}

// Whether an opened file is the one its path was pinned to, if it was pinned.
bool matchesPin(const char *path, const struct stat &status)
{
    const qint64 nowMs = monotonicMs();
    for (auto it = t_pins.rbegin(); it != t_pins.rend(); ++it) {
        if (nowMs - it->pinnedMs > pinLifetimeMs) {
            break;
        }
        if (it->path == path) {
            return it->exists && it->device == status.st_dev && it->inode == status.st_ino && it->size == status.st_size &&
                it->modified.tv_sec == status.st_mtim.tv_sec && it->modified.tv_nsec == status.st_mtim.tv_nsec && it->changed.tv_sec == status.st_ctim.tv_sec &&
                it->changed.tv_nsec == status.st_ctim.tv_nsec;
        }
    }
    return true;
}

int regularFileOpen(OpenFunction next, const char *path, int flags, mode_t mode)
{
    if (!RegularFileGuard::isGuarding()) {
        return next(path, flags, mode);
    }
    t_insideGuard = true;
    int fd = next(path, flags | O_NONBLOCK, mode);
    const int openError = errno;
    if (fd >= 0) {
        struct stat status;
        const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
        // Pins guard what is read; a file written there is the writer's own.
        const bool pinned = regular && ((flags & O_ACCMODE) != O_RDONLY || matchesPin(path, status));
        if (!regular || !pinned) {
            close(fd);
            fd = -1;
            warnRefused(path, regular ? "it changed after it was checked" : "it is not a regular file");
            errno = ENXIO;
        } else if (!(flags & O_NONBLOCK)) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    } else if (openError == ENXIO) {
        // A socket, or a FIFO without a writer opened for writing.
        warnRefused(path, "it is not a regular file");
        errno = openError;
    }
    t_insideGuard = false;
    return fd;
}

OpenFunction nextDefinition(const char *name)
{
    return reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
}

mode_t modeArgument(int flags, va_list arguments)
{
    return takesMode(flags) ? mode_t(va_arg(arguments, int)) : 0;
}
} // namespace

void RegularFileGuard::guardCallsOf(const QDBusContext *context)
{
    t_guardedContext = context;
}

RegularFileGuard::Scope::Scope()
{
    ++t_scopeDepth;
}

RegularFileGuard::Scope::~Scope()
{
    --t_scopeDepth;
}

void RegularFileGuard::pin(const QString &path)
{
    Pin pin;
    pin.path = QFile::encodeName(path).toStdString();
    pin.pinnedMs = monotonicMs();
    struct stat status;
    const QScopedValueRollback<bool> unguarded(t_insideGuard, true);
    if (::stat(pin.path.c_str(), &status) == 0) {
        pin.exists = true;
        pin.device = status.st_dev;
        pin.inode = status.st_ino;
        pin.size = status.st_size;
        pin.modified = status.st_mtim;
        pin.changed = status.st_ctim;
    }
    t_pins.push_back(std::move(pin));
    while (t_pins.size() > maximumPins || (!t_pins.empty() && t_pins.back().pinnedMs - t_pins.front().pinnedMs > pinLifetimeMs)) {
        t_pins.pop_front();
    }
}

bool RegularFileGuard::isGuarding()
{
    return !t_insideGuard && (t_scopeDepth > 0 || (t_guardedContext && t_guardedContext->calledFromDBus()));
}

extern "C" {
__attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    static const OpenFunction next = nextDefinition("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return regularFileOpen(next, path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    static const OpenFunction next = nextDefinition("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return regularFileOpen(next, path, flags, mode);
}
}
