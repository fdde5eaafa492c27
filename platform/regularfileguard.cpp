// This file defines open() and open64() itself; the fortified inline
// wrappers of the C library's headers would clash with those definitions.
#undef _FORTIFY_SOURCE

#include "regularfileguard.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdarg>
#include <ctime>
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
// The last refusal: a path refused again within a second (the library tries
// an image path more than once per call) is not warned about again.
thread_local std::string t_lastRefusedPath;
thread_local qint64 t_lastRefusalMs = 0;
const qint64 repeatedWarningIntervalMs = 1000;

bool takesMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

void warnRefused(const char *path)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (t_lastRefusedPath == path && nowMs - t_lastRefusalMs < repeatedWarningIntervalMs) {
        return;
    }
    t_lastRefusedPath = path;
    t_lastRefusalMs = nowMs;
    if (t_guardedContext && t_guardedContext->calledFromDBus()) {
        qWarning("Refused to open \"%s\" for a notification from %s: it is not a regular file!", path, qPrintable(t_guardedContext->message().service()));
    } else {
        qWarning("Refused to open \"%s\": it is not a regular file!", path);
    }
}

int regularFileOpen(OpenFunction next, const char *path, int flags, mode_t mode)
{
    if (!RegularFileGuard::isGuarding()) {
        return next(path, flags, mode);
    }
    t_insideGuard = true;
    int fd = next(path, flags | O_NONBLOCK, mode);
    if (fd >= 0) {
        struct stat status;
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            fd = -1;
            warnRefused(path);
            errno = ENXIO;
        } else if (!(flags & O_NONBLOCK)) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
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
